// Runs a library filter that an adapter drives on copies of its inputs, and
// tells whether it failed: the inner filter reports its own messages, its
// error event fails the adapter's request.
#ifndef InnerFilterRun_h
#define InnerFilterRun_h

class vtkAlgorithm;

namespace kartovex::paraview
{
// Update() filter; false when it raised an error event meanwhile.
bool UpdateReportingFailure(vtkAlgorithm* filter);
}

#endif
