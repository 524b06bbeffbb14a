"""Loader: ``import vtkKartovexPython`` gives the wrapped classes of vtkKartovex,
in the library's class order."""
import sys as _sys
import kartovex.vtkKartovex as _impl

# Stand in for the compiled module itself, so that attributes, dir() and the
# class order are exactly the generated module's.
_sys.modules[__name__] = _impl
