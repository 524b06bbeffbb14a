"""vtkKartovex: geographic data in VTK pipelines.

The classes live in the compiled module kartovex.vtkKartovex; they are
re-exported here so that ``import kartovex`` gives them all.
"""
import vtkmodules.vtkCommonCore  # noqa: F401  (base classes first)
from .vtkKartovex import *  # noqa: F401,F403
