/*
 * Computes a rank's first record offset by gathering every rank's count and summing those of lower
 * ranks.
 */
#include "PieceRecordOffset.h"

#include "vtkMultiProcessController.h"

#include <vector>

namespace kartovex::paraview
{
long long RecordsBeforePiece(long long pieceRecords)
{
  vtkMultiProcessController* controller = vtkMultiProcessController::GetGlobalController();
  if (!controller || controller->GetNumberOfProcesses() < 2)
  {
    return 0;
  }
  std::vector<long long> all(static_cast<std::size_t>(controller->GetNumberOfProcesses()), 0);
  controller->AllGather(&pieceRecords, all.data(), 1);
  long long before = 0;
  // With counts 5, 3 and 4, rank 2 gets 5 + 3 = 8 and rank 0 gets 0.
  for (int rank = 0; rank < controller->GetLocalProcessId(); ++rank)
  {
    before += all[static_cast<std::size_t>(rank)];
  }
  return before;
}
}
