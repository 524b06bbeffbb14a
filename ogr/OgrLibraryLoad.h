// The functions of GDAL's vector API (gdal.h, ogr_api.h, ogr_srs_api.h) that
// the vector layer reader and writer call, from libgdal loaded on first use
// (frame/GdalLibraryLoad.h).
#ifndef OgrLibraryLoad_h
#define OgrLibraryLoad_h

#include "GdalLibraryLoad.h"

#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <string>

// X(name, declaration).
#define KARTOVEX_OGR_FUNCTIONS(X)                                                                  \
  KARTOVEX_GDAL_CPL_FUNCTIONS(X)                                                                   \
  X(GDALAllRegister, ::GDALAllRegister)                                                            \
  X(GDALOpenEx, ::GDALOpenEx)                                                                      \
  X(GDALClose, ::GDALClose)                                                                        \
  X(GDALGetDatasetDriver, ::GDALGetDatasetDriver)                                                  \
  X(GDALGetDriverShortName, ::GDALGetDriverShortName)                                              \
  X(GDALGetDriverByName, ::GDALGetDriverByName)                                                    \
  X(GDALGetDriverCount, ::GDALGetDriverCount)                                                      \
  X(GDALGetDriver, ::GDALGetDriver)                                                                \
  X(GDALGetMetadataItem, ::GDALGetMetadataItem)                                                    \
  X(GDALCreate, ::GDALCreate)                                                                      \
  X(GDALDatasetGetLayerCount, ::GDALDatasetGetLayerCount)                                          \
  X(GDALDatasetGetLayer, ::GDALDatasetGetLayer)                                                    \
  X(GDALDatasetGetLayerByName, ::GDALDatasetGetLayerByName)                                        \
  X(GDALDatasetCreateLayer, ::GDALDatasetCreateLayer)                                              \
  X(GDALDatasetDeleteLayer, ::GDALDatasetDeleteLayer)                                              \
  X(GDALDatasetStartTransaction, ::GDALDatasetStartTransaction)                                    \
  X(GDALDatasetCommitTransaction, ::GDALDatasetCommitTransaction)                                  \
  X(GDALDatasetRollbackTransaction, ::GDALDatasetRollbackTransaction)                              \
  X(GDALFlushCache, ::GDALFlushCache)                                                              \
  X(GDALDatasetExecuteSQL, ::GDALDatasetExecuteSQL)                                                \
  X(GDALDatasetReleaseResultSet, ::GDALDatasetReleaseResultSet)                                    \
  X(OGR_L_GetFIDColumn, ::OGR_L_GetFIDColumn)                                                      \
  X(OGR_L_SetAttributeFilter, ::OGR_L_SetAttributeFilter)                                          \
  X(OGRGeometryTypeToName, ::OGRGeometryTypeToName)                                                \
  X(OGR_GetFieldTypeName, ::OGR_GetFieldTypeName)                                                  \
  X(OGR_GetFieldSubTypeName, ::OGR_GetFieldSubTypeName)                                            \
  X(OGR_GT_Flatten, ::OGR_GT_Flatten)                                                              \
  X(OGR_GT_HasZ, ::OGR_GT_HasZ)                                                                    \
  X(OGR_GT_HasM, ::OGR_GT_HasM)                                                                    \
  X(OGR_GT_SetModifier, ::OGR_GT_SetModifier)                                                      \
  X(OGR_L_GetName, ::OGR_L_GetName)                                                                \
  X(OGR_L_GetGeomType, ::OGR_L_GetGeomType)                                                        \
  X(OGR_L_GetLayerDefn, ::OGR_L_GetLayerDefn)                                                      \
  X(OGR_L_GetFeatureCount, ::OGR_L_GetFeatureCount)                                                \
  X(OGR_L_ResetReading, ::OGR_L_ResetReading)                                                      \
  X(OGR_L_SetNextByIndex, ::OGR_L_SetNextByIndex)                                                  \
  X(OGR_L_GetNextFeature, ::OGR_L_GetNextFeature)                                                  \
  X(OGR_L_GetSpatialRef, ::OGR_L_GetSpatialRef)                                                    \
  X(OGR_L_CreateField, ::OGR_L_CreateField)                                                        \
  X(OGR_L_CreateFeature, ::OGR_L_CreateFeature)                                                    \
  X(OGR_FD_GetFieldCount, ::OGR_FD_GetFieldCount)                                                  \
  X(OGR_FD_GetFieldDefn, ::OGR_FD_GetFieldDefn)                                                    \
  X(OGR_Fld_Create, ::OGR_Fld_Create)                                                              \
  X(OGR_Fld_Destroy, ::OGR_Fld_Destroy)                                                            \
  X(OGR_Fld_GetNameRef, ::OGR_Fld_GetNameRef)                                                      \
  X(OGR_Fld_GetType, ::OGR_Fld_GetType)                                                            \
  X(OGR_Fld_GetSubType, ::OGR_Fld_GetSubType)                                                      \
  X(OGR_Fld_SetSubType, ::OGR_Fld_SetSubType)                                                      \
  X(OGR_Fld_GetWidth, ::OGR_Fld_GetWidth)                                                          \
  X(OGR_Fld_SetWidth, ::OGR_Fld_SetWidth)                                                          \
  X(OGR_Fld_GetPrecision, ::OGR_Fld_GetPrecision)                                                  \
  X(OGR_Fld_SetPrecision, ::OGR_Fld_SetPrecision)                                                  \
  X(OGR_F_Create, ::OGR_F_Create)                                                                  \
  X(OGR_F_Destroy, ::OGR_F_Destroy)                                                                \
  X(OGR_F_GetGeometryRef, ::OGR_F_GetGeometryRef)                                                  \
  X(OGR_F_SetGeometryDirectly, ::OGR_F_SetGeometryDirectly)                                        \
  X(OGR_F_IsFieldSetAndNotNull, ::OGR_F_IsFieldSetAndNotNull)                                      \
  X(OGR_F_GetFieldAsInteger, ::OGR_F_GetFieldAsInteger)                                            \
  X(OGR_F_GetFieldAsInteger64, ::OGR_F_GetFieldAsInteger64)                                        \
  X(OGR_F_GetFieldAsDouble, ::OGR_F_GetFieldAsDouble)                                              \
  X(OGR_F_GetFieldAsString, ::OGR_F_GetFieldAsString)                                              \
  X(OGR_F_GetFieldAsDateTimeEx, ::OGR_F_GetFieldAsDateTimeEx)                                      \
  X(OGR_F_SetFieldNull, ::OGR_F_SetFieldNull)                                                      \
  X(OGR_F_SetFieldInteger, ::OGR_F_SetFieldInteger)                                                \
  X(OGR_F_SetFieldInteger64, ::OGR_F_SetFieldInteger64)                                            \
  X(OGR_F_SetFieldDouble, ::OGR_F_SetFieldDouble)                                                  \
  X(OGR_F_SetFieldString, ::OGR_F_SetFieldString)                                                  \
  X(OGR_F_SetFieldDateTimeEx, ::OGR_F_SetFieldDateTimeEx)                                          \
  X(OGR_G_CreateGeometry, ::OGR_G_CreateGeometry)                                                  \
  X(OGR_G_DestroyGeometry, ::OGR_G_DestroyGeometry)                                                \
  X(OGR_G_GetGeometryType, ::OGR_G_GetGeometryType)                                                \
  X(OGR_G_GetGeometryCount, ::OGR_G_GetGeometryCount)                                              \
  X(OGR_G_GetGeometryRef, ::OGR_G_GetGeometryRef)                                                  \
  X(OGR_G_GetPointCount, ::OGR_G_GetPointCount)                                                    \
  X(OGR_G_GetPointsZM, ::OGR_G_GetPointsZM)                                                        \
  X(OGR_G_SetPointsZM, ::OGR_G_SetPointsZM)                                                        \
  X(OGR_G_Is3D, ::OGR_G_Is3D)                                                                      \
  X(OGR_G_IsMeasured, ::OGR_G_IsMeasured)                                                          \
  X(OGR_G_Set3D, ::OGR_G_Set3D)                                                                    \
  X(OGR_G_SetMeasured, ::OGR_G_SetMeasured)                                                        \
  X(OGR_G_IsEmpty, ::OGR_G_IsEmpty)                                                                \
  X(OGR_G_HasCurveGeometry, ::OGR_G_HasCurveGeometry)                                              \
  X(OGR_G_GetLinearGeometry, ::OGR_G_GetLinearGeometry)                                            \
  X(OGR_G_AddGeometryDirectly, ::OGR_G_AddGeometryDirectly)                                        \
  X(OSRNewSpatialReference, ::OSRNewSpatialReference)                                              \
  X(OSRRelease, ::OSRRelease)                                                                      \
  X(OSRExportToWkt, ::OSRExportToWkt)                                                              \
  X(OSRSetAxisMappingStrategy, ::OSRSetAxisMappingStrategy)

namespace kartovex::ogr
{
/** Pointers to the functions, named as the functions are. */
struct Functions
{
  // Each entry of the list becomes one member here. Library() expands the same list again with
  // KARTOVEX_GDAL_RESOLVE to look the functions up, so a new entry in the list gets both its
  // member and its lookup, while a member written here by hand would get no lookup. VSIFree, which
  // the reader calls through this struct, is not among the entries spelled out above, so it comes
  // from KARTOVEX_GDAL_CPL_FUNCTIONS at the head of the list. GDALAllRegister is itself called
  // through its member, and only once nothing is reported missing.
  KARTOVEX_OGR_FUNCTIONS(KARTOVEX_GDAL_POINTER)
};

/**
 * The functions, libgdal loaded on the first call (once per process, safe
 * from any thread) and its drivers registered: Get() is null when GDAL or
 * one of them cannot be found, GetError() then says why.
 */
const frame::FunctionTable<Functions>& Library();
}

#endif
