/*
 * Turns coordinate systems given as text into the objects vtkImageReprojection works with, and
 * labels the result with the target system. RequestInformation does the translation before it
 * hands over to the superclass; the source comes from the text or, when that is empty, from the
 * GeoTIFF reader found upstream. It also stores a description of the target in Target, which
 * RequestData attaches to the output, so the information pass has to come before the data pass.
 */
#include "vtkKartovexImageReprojectionFilter.h"

#include "ProjDatabase.h"
#include "UserSystemText.h"

#include "vtkCoordinateSystem.h"
#include "vtkDataObject.h"
#include "vtkFieldData.h"
#include "vtkGeoTIFFReader.h"
#include "vtkInformationVector.h"
#include "vtkMetaReader.h"
#include "vtkNew.h"
#include "vtkObjectFactory.h"

#include <proj.h>

#include <string>

vtkStandardNewMacro(vtkKartovexImageReprojectionFilter);

namespace
{
// The system of text, built from the authority code it names, if any.
bool SystemOfText(const char* text, vtkCoordinateSystem* system, std::string& message)
{
  if (!kartovex::paraview::FillCoordinateSystem(text, system, message))
  {
    return false;
  }
  const kartovex::coords::UserSystemText read = kartovex::coords::ReadUserSystemText(text);
  if (read.Kind == kartovex::coords::UserTextKind::Code)
  {
    // A bare 32633 has no authority and becomes "EPSG:32633"; authority "ESRI" with code 54030
    // gives "ESRI:54030".
    const std::string authority = read.Authority.empty() ? "EPSG" : read.Authority;
    system->SetAuthoritySource((authority + ":" + std::to_string(read.Code)).c_str());
    system->Build();
  }
  return true;
}
}

vtkKartovexImageReprojectionFilter::vtkKartovexImageReprojectionFilter()
  : SourceSystem(nullptr)
  , TargetSystem(nullptr)
{
  // The setter frees the old string before it copies the new one, so both members must already be
  // null at this first call.
  this->SetTargetSystem("EPSG:4326");
}

vtkKartovexImageReprojectionFilter::~vtkKartovexImageReprojectionFilter()
{
  this->SetSourceSystem(nullptr);
  this->SetTargetSystem(nullptr);
}

// Both systems are set before the superclass runs, because it works from them; if either cannot be
// had, the request ends with an error and the superclass is not called.
int vtkKartovexImageReprojectionFilter::RequestInformation(
  vtkInformation* request, vtkInformationVector** inputVector, vtkInformationVector* outputVector)
{
  std::string message;
  if (this->SourceSystem && *this->SourceSystem)
  {
    vtkNew<vtkCoordinateSystem> source;
    if (!SystemOfText(this->SourceSystem, source, message))
    {
      vtkErrorMacro(<< "Source system: " << message);
      return 0;
    }
    this->SetSourceCoordinateSystem(source);
  }
  else
  {
    // The reader's system, which its information step (run before this one) filled.
    // ParaView puts a post filter after each output port and opens files
    // through a file series reader around the reader.
    vtkAlgorithm* upstream = this->GetInputAlgorithm(0, 0);
    // Walks back at most four steps. With a post filter in front of a series reader, step 0
    // reaches the series reader, step 1 the GeoTIFF reader, and the loop ends there.
    for (int step = 0; step < 4 && upstream && !vtkGeoTIFFReader::SafeDownCast(upstream); ++step)
    {
      if (auto* series = vtkMetaReader::SafeDownCast(upstream))
      {
        upstream = series->GetReader();
      }
      else if (upstream->IsA("vtkPVPostFilter") && upstream->GetNumberOfInputConnections(0) == 1)
      {
        upstream = upstream->GetInputAlgorithm(0, 0);
      }
      else
      {
        break;
      }
    }
    auto* reader = vtkGeoTIFFReader::SafeDownCast(upstream);
    if (!reader)
    {
      vtkErrorMacro(<< "Give the input's coordinate system (SourceSystem): it does not come "
                       "from a GeoTIFF reader but from "
                    << (upstream ? upstream->GetClassName() : "nothing"));
      return 0;
    }
    this->SetSourceCoordinateSystem(reader->GetCoordinateSystem());
  }
  vtkNew<vtkCoordinateSystem> target;
  if (!SystemOfText(this->TargetSystem, target, message))
  {
    vtkErrorMacro(<< "Target system: " << message);
    return 0;
  }
  this->SetTargetCoordinateSystem(target);
  std::string wkt;
  {
    kartovex::coords::ContextOrOwn context(nullptr);
    if (const char* text = proj_as_wkt(
          context.Get(), static_cast<PJ*>(target->GetInternalCS()), PJ_WKT1_GDAL, nullptr))
    {
      // PROJ owns the returned text and may replace it on a later call, hence the copy. When PROJ
      // gives none, wkt stays empty.
      wkt = text;
    }
  }
  this->Target = kartovex::paraview::DescribeCoordinateSystem(wkt, 0, false);
  return this->Superclass::RequestInformation(request, inputVector, outputVector);
}

int vtkKartovexImageReprojectionFilter::RequestData(
  vtkInformation* request, vtkInformationVector** inputVector, vtkInformationVector* outputVector)
{
  // The superclass goes first, as the labels belong on the finished output; a failed run is
  // returned without touching its field data.
  const int result = this->Superclass::RequestData(request, inputVector, outputVector);
  if (result)
  {
    vtkFieldData* fields = vtkDataObject::GetData(outputVector, 0)->GetFieldData();
    for (const char* name : { "CoordinateSystemCode", "CoordinateSystemName", "CoordinateSystemWKT" })
    {
      // The input's describe the source system.
      fields->RemoveArray(name);
    }
    kartovex::paraview::AddCoordinateSystemFieldData(this->Target, outputVector->GetInformationObject(0));
  }
  return result;
}

void vtkKartovexImageReprojectionFilter::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "SourceSystem: " << (this->SourceSystem ? this->SourceSystem : "(input's)") << "\n";
  os << indent << "TargetSystem: " << (this->TargetSystem ? this->TargetSystem : "(none)") << "\n";
}
