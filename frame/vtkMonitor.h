/**
 * @class   vtkMonitor
 * @brief   console companion for long pipeline runs
 *
 * Hand the monitor any VTK object (usually a reader, filter or writer) with an
 * optional label. From then on it prints to standard output when the object
 * starts executing, redraws a progress bar in place while it runs, echoes each
 * error and warning message the object raises, and at the end reports the
 * elapsed time, the number of distinct errors and warnings and, for algorithms
 * with a data set output, the size of the result.
 *
 * The monitor detaches its observers when it is destroyed, and notices when a
 * watched object is deleted first, so either may go first.
 */
#ifndef vtkMonitor_h
#define vtkMonitor_h

#include "vtkKartovexModule.h"
#include "vtkOutputWindow.h"

class vtkTimerLog;

class VTKKARTOVEX_EXPORT vtkMonitor : public vtkOutputWindow
{
public:
  static vtkMonitor* New();
  vtkTypeMacro(vtkMonitor, vtkOutputWindow);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  ///@{
  /**
   * Watch obj under a label (at most 80 characters; none shows the class
   * name). Adding an object twice reports each of its events twice.
   */
  void AddInstance(vtkObject* obj, const char* message);
  void AddInstance(vtkObject* obj);
  ///@}

  /**
   * For every watch of obj, call f at the end of each run, after the report;
   * f gets the watch as its client data.
   */
  void AddTest(vtkObject* obj,
    void (*f)(vtkObject* caller, unsigned long eventId, void* clientData, void* callData));

  /**
   * The timer of the first watch of obj, or null when obj was never added.
   */
  vtkTimerLog* GetTimerLog(vtkObject* obj);

  /**
   * Write this class's source revision line.
   */
  virtual void CollectRevisions(ostream& os);

protected:
  vtkMonitor();
  ~vtkMonitor() override;

private:
  vtkMonitor(const vtkMonitor&) = delete;
  void operator=(const vtkMonitor&) = delete;

  class vtkInternals;
  vtkInternals* Internals;
};

#endif
