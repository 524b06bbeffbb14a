/**
 * @class   vtkKartovexGeoTIFFWriter
 * @brief   vtkGeoTIFFWriter that writes one whole file in a parallel run
 *
 * Asks its input for the whole image on every rank and writes only on rank 0,
 * so that a parallel run (pvbatch, pvserver) writes the same file a serial
 * one does instead of each rank writing its own piece over the others'. In
 * a serial run it is vtkGeoTIFFWriter.
 */
#ifndef vtkKartovexGeoTIFFWriter_h
#define vtkKartovexGeoTIFFWriter_h

#include "vtkGeoTIFFWriter.h"
#include "vtkKartovexParaViewModule.h"

class VTKKARTOVEXPARAVIEW_EXPORT vtkKartovexGeoTIFFWriter : public vtkGeoTIFFWriter
{
public:
  static vtkKartovexGeoTIFFWriter* New();
  vtkTypeMacro(vtkKartovexGeoTIFFWriter, vtkGeoTIFFWriter);

protected:
  vtkKartovexGeoTIFFWriter() = default;
  ~vtkKartovexGeoTIFFWriter() override = default;

  int RequestUpdateExtent(vtkInformation* request, vtkInformationVector** inputVector,
    vtkInformationVector* outputVector) override;
  int RequestData(vtkInformation* request, vtkInformationVector** inputVector,
    vtkInformationVector* outputVector) override;

private:
  vtkKartovexGeoTIFFWriter(const vtkKartovexGeoTIFFWriter&) = delete;
  void operator=(const vtkKartovexGeoTIFFWriter&) = delete;
};

#endif
