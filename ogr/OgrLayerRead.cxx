/*
 * Reads the features of a GDAL layer into chunks of geometry and attribute columns. ReadFeatures
 * is the loop that does the reading, also for each thread of ReadInFeatureIdRanges. That function
 * first finds the ids that split the wanted features into nearly equal ranges, then lets each
 * thread open the file itself, filter by its range and fill its own chunk; the chunks stand in id
 * order. LayerColumnFacts asks one SQL query about the whole layer, so that arrays made from
 * separate pieces can get the same types and widths.
 */
#include "OgrLayerRead.h"

#include <memory>
#include <thread>
#include <utility>

namespace kartovex::ogr
{
void ReadFeatures(const Functions& gdal, OGRLayerH layer, vtkIdType count, LayerChunk& chunk,
  const std::function<bool(vtkIdType)>& progress)
{
  // Progress is reported about 20 times: every 50 features for a count of 1000, and after each
  // feature for a count below 40.
  const vtkIdType step = std::max<vtkIdType>(1, count / 20);
  // Room for the features, as far as a count can be trusted.
  const std::size_t expected = static_cast<std::size_t>(std::min<vtkIdType>(count, 1 << 24));
  chunk.Geometry.Reserve(expected);
  chunk.Fields.Reserve(expected);
  for (vtkIdType row = 0; row < count; ++row)
  {
    OGRFeatureH feature = gdal.OGR_L_GetNextFeature(layer);
    if (!feature)
    {
      break;
    }
    chunk.Fields.Append(feature);
    // The geometry belongs to the feature, so it must be used before the feature is destroyed. A
    // feature that makes no cell still takes a row, which keeps rows and attribute values in step.
    if (chunk.Geometry.Add(gdal.OGR_F_GetGeometryRef(feature), row) == 0)
    {
      chunk.WithoutGeometry.push_back(row);
    }
    gdal.OGR_F_Destroy(feature);
    // Counted before progress is asked, so a stopped read still includes this feature.
    chunk.Rows = row + 1;
    if (progress && chunk.Rows % step == 0 && !progress(chunk.Rows))
    {
      break;
    }
  }
}

namespace
{
// An identifier quoted for SQLite.
std::string Quoted(const std::string& name)
{
  std::string quoted = "\"";
  for (char c : name)
  {
    // A quote inside the name is doubled, so that it does not end the identifier early.
    quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  }
  return quoted + "\"";
}

// The feature id of the feature at index (in id order), or -1.
long long IdAt(const Functions& gdal, GDALDatasetH dataset, const std::string& column,
  const std::string& table, vtkIdType index)
{
  // Column and table must come already quoted. Index 0 gives the smallest id; an index past the
  // last feature gives no row and so -1.
  const std::string sql = "SELECT " + column + " FROM " + table + " ORDER BY " + column +
    " LIMIT 1 OFFSET " + std::to_string(index);
  OGRLayerH result = gdal.GDALDatasetExecuteSQL(dataset, sql.c_str(), nullptr, "SQLITE");
  if (!result)
  {
    return -1;
  }
  long long id = -1;
  if (OGRFeatureH row = gdal.OGR_L_GetNextFeature(result))
  {
    id = gdal.OGR_F_GetFieldAsInteger64(row, 0);
    gdal.OGR_F_Destroy(row);
  }
  gdal.GDALDatasetReleaseResultSet(dataset, result);
  return id;
}

// Collects GDAL's messages on a worker thread (CPL keeps its handlers per
// thread), for the caller to report on its own.
void CPL_STDCALL CollectMessage(CPLErr errorClass, CPLErrorNum, const char* message);

// The handler is installed for as long as the object lives, so it must be created and destroyed on
// the same thread. Copying is ruled out because the handler holds this object's address and a copy
// would pop a second time.
struct WorkerMessages
{
  const Functions& Gdal;
  LayerChunk& Chunk;
  WorkerMessages(const Functions& gdal, LayerChunk& chunk)
    : Gdal(gdal)
    , Chunk(chunk)
  {
    gdal.CPLPushErrorHandlerEx(CollectMessage, this);
  }
  ~WorkerMessages() { this->Gdal.CPLPopErrorHandler(); }
  WorkerMessages(const WorkerMessages&) = delete;
  WorkerMessages& operator=(const WorkerMessages&) = delete;
};

void CPL_STDCALL CollectMessage(CPLErr errorClass, CPLErrorNum, const char* message)
{
  auto* messages = static_cast<WorkerMessages*>(Library().Loaded().CPLGetErrorHandlerUserData());
  if (!messages)
  {
    return;
  }
  const std::string text = message ? message : "";
  // Failures are joined into one text with semicolons, warnings are kept apart, and other classes
  // such as debug messages are dropped.
  if (errorClass == CE_Failure || errorClass == CE_Fatal)
  {
    LayerChunk& chunk = messages->Chunk;
    chunk.Failures += (chunk.Failures.empty() ? "" : "; ") + text;
  }
  else if (errorClass == CE_Warning)
  {
    messages->Chunk.Warnings.push_back(text);
  }
}
}

LayerFields::LayerColumns LayerColumnFacts(const Functions& gdal, GDALDatasetH dataset, OGRLayerH layer)
{
  OGRFeatureDefnH definition = gdal.OGR_L_GetLayerDefn(layer);
  const int count = gdal.OGR_FD_GetFieldCount(definition);
  LayerFields::LayerColumns facts;
  std::vector<std::size_t>& lengths = facts.TextLengths;
  lengths.assign(static_cast<std::size_t>(count), 0);
  facts.AnyMissing.assign(static_cast<std::size_t>(count), 0);
  std::vector<int> asked;
  std::string sql;
  for (int i = 0; i < count; ++i)
  {
    OGRFieldDefnH field = gdal.OGR_FD_GetFieldDefn(definition, i);
    const ColumnKind kind = KindOfField(gdal.OGR_Fld_GetType(field), gdal.OGR_Fld_GetSubType(field));
    if (kind == ColumnKind::DateTime || kind == ColumnKind::Time)
    {
      // The longest form has 29 characters; a time alone is shorter and fits as well.
      lengths[static_cast<std::size_t>(i)] = std::string("0000-00-00T00:00:00.000+00:00").size();
    }
    else if (kind == ColumnKind::Text)
    {
      // The declared width stands if the query fails. The cast to BLOB makes LENGTH count bytes,
      // as the column arrays do: an accented letter can be one character but two bytes in UTF-8.
      lengths[static_cast<std::size_t>(i)] = static_cast<std::size_t>(std::max(0, gdal.OGR_Fld_GetWidth(field)));
      sql += (asked.empty() ? "SELECT " : ", ") + std::string("MAX(LENGTH(CAST(") +
        Quoted(gdal.OGR_Fld_GetNameRef(field)) + " AS BLOB)))";
      asked.push_back(i);
    }
    else if (kind == ColumnKind::Integer || kind == ColumnKind::Integer64)
    {
      // Until the layer says otherwise.
      facts.AnyMissing[static_cast<std::size_t>(i)] = 1;
      sql += (asked.empty() ? "SELECT " : ", ") + std::string("SUM(") +
        Quoted(gdal.OGR_Fld_GetNameRef(field)) + " IS NULL)";
      asked.push_back(i);
    }
  }
  if (asked.empty())
  {
    return facts;
  }
  sql += " FROM " + Quoted(gdal.OGR_L_GetName(layer));
  if (OGRLayerH result = gdal.GDALDatasetExecuteSQL(dataset, sql.c_str(), nullptr, "SQLITE"))
  {
    if (OGRFeatureH row = gdal.OGR_L_GetNextFeature(result))
    {
      for (std::size_t k = 0; k < asked.size(); ++k)
      {
        const long long value = gdal.OGR_F_GetFieldAsInteger64(row, static_cast<int>(k));
        const std::size_t at = static_cast<std::size_t>(asked[k]);
        // Among the fields asked about, only integer ones were preset to 1, so the flag tells a
        // count of nulls from a text length. A count of 3 keeps the 1 and 0 clears it; a text
        // declared 10 wide with a longest value of 14 bytes gets 14.
        if (facts.AnyMissing[at])
        {
          facts.AnyMissing[at] = value > 0 ? 1 : 0;
        }
        else
        {
          lengths[at] = std::max(lengths[at], static_cast<std::size_t>(std::max(0LL, value)));
        }
      }
      gdal.OGR_F_Destroy(row);
    }
    gdal.GDALDatasetReleaseResultSet(dataset, result);
  }
  return facts;
}

bool ReadInFeatureIdRanges(const Functions& gdal, const char* fileName, GDALDatasetH dataset,
  OGRLayerH handle, vtkIdType first, vtkIdType end, int threads, double defaultZ,
  LayerChunks& chunks)
{
  const char* driver = gdal.GDALGetDriverShortName(gdal.GDALGetDatasetDriver(dataset));
  const char* idColumn = gdal.OGR_L_GetFIDColumn(handle);
  if (threads < 2 || !driver || std::string(driver) != "GPKG" || !idColumn || !*idColumn)
  {
    return false;
  }
  const std::string name = gdal.OGR_L_GetName(handle);
  const std::string column = Quoted(idColumn);
  const std::string table = Quoted(name);
  // Ranges of about equal counts: [ids[k], ids[k + 1]) by feature index.
  std::vector<long long> ids;
  for (int k = 0; k < threads; ++k)
  {
    // For features 0 to 100 on 4 threads the ranges start at indexes 0, 25, 50 and 75. The ids
    // must rise strictly: 3 features on 4 threads ask for index 0 twice, get the same id again and
    // return false.
    const long long id = IdAt(gdal, dataset, column, table, first + (end - first) * k / threads);
    if (id < 0 || (!ids.empty() && id <= ids.back()))
    {
      return false;
    }
    ids.push_back(id);
  }
  const vtkIdType total = static_cast<vtkIdType>(gdal.OGR_L_GetFeatureCount(handle, TRUE));
  // The id just past the wanted features bounds the last range; -1 means that the range runs to
  // the end of the layer.
  const long long last = end < total ? IdAt(gdal, dataset, column, table, end) : -1;
  if (end < total && last < 0)
  {
    return false;
  }

  // Touched only after every check has passed, so a false return leaves the caller's chunks as
  // they were. Each thread then writes only its own slot, which needs no lock.
  chunks.clear();
  chunks.resize(static_cast<std::size_t>(threads));
  // Threads of their own, whatever VTK's SMP back end (ParaView's runs
  // everything on one thread).
  auto readRange = [&](int k) {
    {
      // GDAL dataset handles must not be used by several threads at once, so each thread opens its
      // own.
      GDALDatasetH own =
        gdal.GDALOpenEx(fileName, GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
      OGRLayerH layer = own ? gdal.GDALDatasetGetLayerByName(own, name.c_str()) : nullptr;
      auto part = std::make_unique<LayerChunk>(
        gdal, layer ? gdal.OGR_L_GetLayerDefn(layer) : nullptr, defaultZ);
      {
        WorkerMessages messages(gdal, *part);
        if (!layer)
        {
          part->Failures = "cannot open layer " + name + " again";
        }
        else
        {
          const std::size_t at = static_cast<std::size_t>(k);
          // Ranges include their start and exclude their end: with ids 1, 26 and 51, the first
          // thread reads ids from 1 up to but not including 26.
          std::string filter = column + " >= " + std::to_string(ids[at]);
          if (at + 1 < ids.size())
          {
            filter += " AND " + column + " < " + std::to_string(ids[at + 1]);
          }
          else if (last >= 0)
          {
            filter += " AND " + column + " < " + std::to_string(last);
          }
          if (gdal.OGR_L_SetAttributeFilter(layer, filter.c_str()) == OGRERR_NONE)
          {
            gdal.OGR_L_ResetReading(layer);
            // Rounding makes ranges differ by one at most, and the added one covers the larger: 10
            // features on 4 threads split into 2, 3, 2 and 3, with a limit of 3.
            ReadFeatures(gdal, layer, (end - first) / threads + 1, *part, nullptr);
          }
        }
      }
      if (own)
      {
        gdal.GDALClose(own);
      }
      chunks[static_cast<std::size_t>(k)] = std::move(part);
    }
  };
  std::vector<std::thread> workers;
  for (int k = 1; k < threads; ++k)
  {
    workers.emplace_back(readRange, k);
  }
  readRange(0);
  for (std::thread& worker : workers)
  {
    // The threads use ids, last and chunks by reference, so all must finish before this function
    // returns.
    worker.join();
  }
  // True even when a range failed to read; its chunk's Failures then holds any message collected.
  return true;
}
}
