// The spatial filter under piece requests: the input gives the requested
// piece, the mask is asked for whole, so the pieces together keep what the
// whole run keeps; an empty piece gives an empty output, no error.
#include <gtest/gtest.h>

#include "vtkCellArray.h"
#include "vtkInformation.h"
#include "vtkInformationVector.h"
#include "vtkNew.h"
#include "vtkObjectFactory.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkPolyDataAlgorithm.h"
#include "vtkSpatialFilter.h"
#include "vtkStreamingDemandDrivenPipeline.h"

namespace
{
// A source that answers piece requests: K unit squares (mask) placed right
// to left, or K vertical segments left to right, segment i through square i;
// piece p of n holds items [p K / n, (p + 1) K / n).
class PieceSource : public vtkPolyDataAlgorithm
{
public:
  static PieceSource* New();
  vtkTypeMacro(PieceSource, vtkPolyDataAlgorithm);
  bool Squares = false;
  int Count = 12;

protected:
  PieceSource() { this->SetNumberOfInputPorts(0); }
  int RequestInformation(vtkInformation*, vtkInformationVector**, vtkInformationVector* out) override
  {
    out->GetInformationObject(0)->Set(vtkAlgorithm::CAN_HANDLE_PIECE_REQUEST(), 1);
    return 1;
  }
  int RequestData(vtkInformation*, vtkInformationVector**, vtkInformationVector* out) override
  {
    vtkInformation* info = out->GetInformationObject(0);
    using SDDP = vtkStreamingDemandDrivenPipeline;
    const int piece = info->Get(SDDP::UPDATE_PIECE_NUMBER());
    const int pieces = std::max(1, info->Get(SDDP::UPDATE_NUMBER_OF_PIECES()));
    vtkPolyData* output = vtkPolyData::GetData(info);
    vtkNew<vtkPoints> points;
    vtkNew<vtkCellArray> cells;
    for (int i = piece * this->Count / pieces; i < (piece + 1) * this->Count / pieces; ++i)
    {
      if (this->Squares)
      {
        const double x = 2.0 * (this->Count - 1 - i);
        const vtkIdType first = points->InsertNextPoint(x, 0, 0);
        points->InsertNextPoint(x + 1, 0, 0);
        points->InsertNextPoint(x + 1, 1, 0);
        points->InsertNextPoint(x, 1, 0);
        const vtkIdType ids[4] = { first, first + 1, first + 2, first + 3 };
        cells->InsertNextCell(4, ids);
      }
      else
      {
        const double x = 2.0 * (this->Count - 1 - i) + 0.5;
        const vtkIdType ids[2] = { points->InsertNextPoint(x, -1, 0),
          points->InsertNextPoint(x, 2, 0) };
        cells->InsertNextCell(2, ids);
      }
    }
    output->SetPoints(points);
    if (this->Squares)
    {
      output->SetPolys(cells);
    }
    else
    {
      output->SetLines(cells);
    }
    return 1;
  }
};
vtkStandardNewMacro(PieceSource);
}

TEST(SpatialFilterPieces, EveryPieceMeetsTheWholeMask)
{
  vtkNew<PieceSource> lines;
  vtkNew<PieceSource> squares;
  squares->Squares = true;
  vtkNew<vtkSpatialFilter> filter;
  filter->SetInputConnection(0, lines->GetOutputPort());
  filter->SetInputConnection(1, squares->GetOutputPort());
  filter->SetFilterTypeToIntersects();
  for (int pieces : { 1, 2, 3, 5 })
  {
    SCOPED_TRACE(pieces);
    vtkIdType kept = 0;
    for (int piece = 0; piece < pieces; ++piece)
    {
      filter->UpdatePiece(piece, pieces, 0);
      const vtkIdType expected = (piece + 1) * 12 / pieces - piece * 12 / pieces;
      EXPECT_EQ(filter->GetOutput()->GetNumberOfCells(), expected) << "piece " << piece;
      EXPECT_EQ(squares->GetOutput()->GetNumberOfCells(), 12) << "the mask came in part";
      kept += filter->GetOutput()->GetNumberOfCells();
    }
    EXPECT_EQ(kept, 12);
  }
  // More pieces than cells: the empty pieces are no failure.
  vtkIdType kept = 0;
  for (int piece = 0; piece < 20; ++piece)
  {
    EXPECT_EQ(filter->UpdatePiece(piece, 20, 0), 1) << "piece " << piece;
    kept += filter->GetOutput()->GetNumberOfCells();
  }
  EXPECT_EQ(kept, 12);
}
