// The executive of writers that ask their input for pieces one after
// another (vtkShapefileWriter): VTK 9.1's streaming loop repeats while the
// writer's last data request asked to go on, and a piece its input fails to
// make (a damaged record in it) never reaches the writer to say otherwise,
// so the loop would spin forever. A failed data request ends the loop here.
#ifndef StreamingWriteExecutive_h
#define StreamingWriteExecutive_h

#include "vtkCompositeDataPipeline.h"

class StreamingWriteExecutive : public vtkCompositeDataPipeline
{
public:
  static StreamingWriteExecutive* New();
  vtkTypeMacro(StreamingWriteExecutive, vtkCompositeDataPipeline);

  vtkTypeBool ProcessRequest(vtkInformation* request, vtkInformationVector** inInfo,
    vtkInformationVector* outInfo) override;

protected:
  StreamingWriteExecutive() = default;
  ~StreamingWriteExecutive() override = default;

private:
  StreamingWriteExecutive(const StreamingWriteExecutive&) = delete;
  void operator=(const StreamingWriteExecutive&) = delete;
};

#endif
