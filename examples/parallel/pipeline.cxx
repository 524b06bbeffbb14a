// Reads, reprojects and filters a Shapefile on several MPI ranks, one piece
// each, from C++.
//
//   mpirun -n N example_parallel_pipeline IN.shp MASK.shp OUT.pvtp [CODE]
//
// Every rank runs the same pipeline: vtkShapefileReader (IN.shp, its .prj
// giving the coordinate system) -> vtkTransformFilter with a
// vtkCoordinateSystemTransform to the catalogue system CODE (default 32615,
// WGS 84 / UTM zone 15N) -> vtkSpatialFilter keeping the cells that meet a
// polygon of MASK.shp (reprojected the same way, read whole on every rank)
// -> vtkXMLPPolyDataWriter. The writer asks its input for piece RANK of N
// (UPDATE_PIECE_NUMBER / UPDATE_NUMBER_OF_PIECES), so each rank reads,
// reprojects and filters only its share of the records and writes it as
// OUT's piece RANK; rank 0 writes OUT.pvtp, which names all pieces.
//
// A reader that answers piece requests gives each rank its records itself;
// until then RecordPiece reads the file whole on every rank and keeps the
// rank's records, floor(RANK * R / N) up to floor((RANK + 1) * R / N) of the
// R records. The same pipeline as pipeline.py; MPI is linked into this
// program only, never into the library.
#include "vtkCellData.h"
#include "vtkCoordinateSystemTransform.h"
#include "vtkDataArray.h"
#include "vtkESRICoordinateSystem.h"
#include "vtkIdList.h"
#include "vtkInformation.h"
#include "vtkInformationVector.h"
#include "vtkMPIController.h"
#include "vtkNew.h"
#include "vtkObjectFactory.h"
#include "vtkPointData.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkPolyDataAlgorithm.h"
#include "vtkShapefileReader.h"
#include "vtkSpatialFilter.h"
#include "vtkStreamingDemandDrivenPipeline.h"
#include "vtkTransformFilter.h"
#include "vtkXMLPPolyDataWriter.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

namespace
{
using SDDP = vtkStreamingDemandDrivenPipeline;

// Hands on piece p of n of a Shapefile reader's records: the reader's own
// piece when it answers piece requests, else the cells of records
// [p R / n, (p + 1) R / n) of the whole read, by the record number array.
class RecordPiece : public vtkPolyDataAlgorithm
{
public:
  static RecordPiece* New();
  vtkTypeMacro(RecordPiece, vtkPolyDataAlgorithm);
  vtkShapefileReader* Reader = nullptr;

protected:
  static bool ReaderSplits(vtkInformation* info)
  {
    return info->Has(vtkAlgorithm::CAN_HANDLE_PIECE_REQUEST()) &&
      info->Get(vtkAlgorithm::CAN_HANDLE_PIECE_REQUEST()) != 0;
  }

  int RequestInformation(vtkInformation*, vtkInformationVector**, vtkInformationVector* out) override
  {
    out->GetInformationObject(0)->Set(vtkAlgorithm::CAN_HANDLE_PIECE_REQUEST(), 1);
    return 1;
  }

  int RequestUpdateExtent(vtkInformation*, vtkInformationVector** in, vtkInformationVector*) override
  {
    vtkInformation* info = in[0]->GetInformationObject(0);
    if (!ReaderSplits(info))
    {
      info->Set(SDDP::UPDATE_PIECE_NUMBER(), 0);
      info->Set(SDDP::UPDATE_NUMBER_OF_PIECES(), 1);
    }
    return 1;
  }

  int RequestData(vtkInformation*, vtkInformationVector** in, vtkInformationVector* out) override
  {
    vtkInformation* inInfo = in[0]->GetInformationObject(0);
    vtkInformation* outInfo = out->GetInformationObject(0);
    vtkPolyData* data = vtkPolyData::GetData(inInfo);
    vtkPolyData* output = vtkPolyData::GetData(outInfo);
    const vtkIdType piece = outInfo->Get(SDDP::UPDATE_PIECE_NUMBER());
    const vtkIdType pieces = std::max(1, outInfo->Get(SDDP::UPDATE_NUMBER_OF_PIECES()));
    if (ReaderSplits(inInfo) || pieces == 1)
    {
      output->ShallowCopy(data);
      return 1;
    }
    const vtkIdType records = this->Reader->GetNumberOfRecords();
    const vtkIdType first = piece * records / pieces, last = (piece + 1) * records / pieces;
    vtkDataArray* numbers = data->GetCellData()->GetArray(this->Reader->GetRecordNumberArrayName());
    if (!numbers)
    {
      vtkErrorMacro("the reader gives no record numbers");
      return 0;
    }
    // The kept cells with points of their own, in order, with their point
    // and cell data.
    vtkNew<vtkPoints> points;
    points->SetDataType(data->GetPoints() ? data->GetPoints()->GetDataType() : VTK_DOUBLE);
    output->SetPoints(points);
    output->AllocateEstimate(last - first, 1);
    vtkPointData* inPD = data->GetPointData();
    vtkPointData* outPD = output->GetPointData();
    vtkCellData* inCD = data->GetCellData();
    vtkCellData* outCD = output->GetCellData();
    outPD->CopyAllocate(inPD);
    outCD->CopyAllocate(inCD);
    vtkNew<vtkIdList> ids;
    vtkNew<vtkIdList> fresh;
    for (vtkIdType cell = 0; cell < data->GetNumberOfCells(); ++cell)
    {
      const auto number = static_cast<vtkIdType>(numbers->GetTuple1(cell));
      if (number < first || number >= last)
      {
        continue;
      }
      data->GetCellPoints(cell, ids);
      fresh->Reset();
      for (vtkIdType i = 0; i < ids->GetNumberOfIds(); ++i)
      {
        const vtkIdType made = points->InsertNextPoint(data->GetPoint(ids->GetId(i)));
        outPD->CopyData(inPD, ids->GetId(i), made);
        fresh->InsertNextId(made);
      }
      const vtkIdType made = output->InsertNextCell(data->GetCellType(cell), fresh);
      outCD->CopyData(inCD, cell, made);
    }
    return 1;
  }
};
vtkStandardNewMacro(RecordPiece);
}

int main(int argc, char* argv[])
{
  vtkNew<vtkMPIController> controller;
  controller->Initialize(&argc, &argv);
  vtkMultiProcessController::SetGlobalController(controller);
  const int rank = controller->GetLocalProcessId();
  const int size = controller->GetNumberOfProcesses();
  int status = 0;
  if (argc != 4 && argc != 5)
  {
    if (rank == 0)
    {
      std::cerr << "usage: mpirun -n N " << argv[0] << " IN.shp MASK.shp OUT.pvtp [CODE]\n";
    }
    status = 2;
  }
  else
  {
    const int code = argc == 5 ? std::atoi(argv[4]) : 32615;
    vtkNew<vtkESRICoordinateSystem> target;
    target->SetESRICoordinateSystemId(code);
    if (!target->Build())
    {
      std::cerr << "unknown coordinate system code " << code << ": " << target->GetErrorStatus()
                << "\n";
      status = 1;
    }
    else
    {
      // The coordinate systems come from the .prj files, known once the
      // readers' information step ran.
      vtkNew<vtkShapefileReader> reader;
      reader->SetFileName(argv[1]);
      reader->UpdateInformation();
      vtkNew<vtkShapefileReader> maskReader;
      maskReader->SetFileName(argv[2]);
      maskReader->UpdateInformation();

      vtkNew<RecordPiece> piece;
      piece->Reader = reader;
      piece->SetInputConnection(reader->GetOutputPort());

      vtkNew<vtkCoordinateSystemTransform> transform;
      transform->SetReferenceCoordinateSystem(reader->GetCoordinateSystem());
      transform->SetTargetCoordinateSystem(target);
      vtkNew<vtkTransformFilter> reproject;
      reproject->SetTransform(transform);
      reproject->SetInputConnection(piece->GetOutputPort());

      vtkNew<vtkCoordinateSystemTransform> maskTransform;
      maskTransform->SetReferenceCoordinateSystem(maskReader->GetCoordinateSystem());
      maskTransform->SetTargetCoordinateSystem(target);
      vtkNew<vtkTransformFilter> mask;
      mask->SetTransform(maskTransform);
      mask->SetInputConnection(maskReader->GetOutputPort());

      vtkNew<vtkSpatialFilter> spatial;
      spatial->SetInputConnection(0, reproject->GetOutputPort());
      spatial->SetInputConnection(1, mask->GetOutputPort());
      spatial->SetFilterTypeToIntersects();

      vtkNew<vtkXMLPPolyDataWriter> writer;
      writer->SetInputConnection(spatial->GetOutputPort());
      writer->SetFileName(argv[3]);
      writer->SetController(controller);
      writer->SetNumberOfPieces(size);
      writer->SetStartPiece(rank);
      writer->SetEndPiece(rank);
      const bool ok = writer->Write() == 1 && reader->GetErrorCode() == 0 &&
        maskReader->GetErrorCode() == 0;
      std::cout << "rank " << rank << " of " << size << ": "
                << spatial->GetOutput()->GetNumberOfCells() << " cells kept" << std::endl;
      status = ok ? 0 : 1;
    }
  }
  // Every rank learns whether any failed.
  int failed = status != 0 ? 1 : 0, anyFailed = 0;
  controller->AllReduce(&failed, &anyFailed, 1, vtkCommunicator::MAX_OP);
  controller->Finalize();
  return status != 0 ? status : anyFailed;
}
