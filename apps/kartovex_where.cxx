// kartovex where IN OUT "FIELD OP VALUE"... [--select FIELD,...]: the
// features whose attributes meet every condition, optionally with fewer
// columns.
#include "kartovex_command.h"
#include "kartovex_feature_step.h"
#include "kartovex_feature_stream.h"
#include "kartovex_file_sets.h"
#include "kartovex_messages.h"
#include "kartovex_progress.h"
#include "kartovex_vector_io.h"

#include "vtkAbstractArray.h"
#include "vtkAttributeFilter.h"
#include "vtkCellData.h"
#include "vtkDataArray.h"
#include "vtkDateArray.h"
#include "vtkNew.h"
#include "vtkPolyData.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace kartovex::apps
{
namespace
{
// AddCommand_where has CLI11 fill these fields and RunWhere reads them. Conditions keeps the texts
// as typed, because later error messages quote them beside the parsed form.
struct WhereOptions
{
  FeatureOptions Files;
  std::vector<std::string> Conditions;
  std::vector<std::string> Select;
};

// One parsed condition. Operator holds a vtkAttributeFilter code, with 0 standing for a comparison
// that was not recognised.
struct Condition
{
  std::string Field;
  int Operator = 0;
  std::string Value;
};

// Strips spaces and tabs from both ends but leaves those inside. Blank text returns early, so the
// second search is sure to find a character.
std::string Trim(const std::string& text)
{
  const std::string::size_type first = text.find_first_not_of(" \t");
  if (first == std::string::npos)
  {
    return "";
  }
  const std::string::size_type last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// "FIELD OP VALUE" with OP one of = == != <> < <= > >=; a value in single or
// double quotes loses them. False, with a message, when text is not such a
// condition.
bool ParseCondition(const std::string& text, Condition& condition, Messages& messages)
{
  // The first comparison character ends the field name, so a name cannot contain one, while a
  // value can: "NAME = a=b" gives the value "a=b".
  const std::string::size_type at = text.find_first_of("=!<>");
  if (at == std::string::npos)
  {
    messages.Error("condition '" + text +
      "' has no comparison; write FIELD OP VALUE with OP one of = != < <= > >=");
    return false;
  }
  std::string::size_type end = at + 1;
  // Takes at most one more character into the operator. For "DEPTH_M >= 40", at is 8 and end stops
  // at 10, which gives ">=". strchr also matches the terminating null of its list, hence the
  // separate test for '\0'.
  while (end < text.size() && end < at + 2 && std::strchr("=<>", text[end]) && text[end] != '\0')
  {
    ++end;
  }
  const std::string op = text.substr(at, end - at);
  static const struct
  {
    const char* Text;
    int Code;
  } operators[] = { { "=", vtkAttributeFilter::FieldEqual },
    { "==", vtkAttributeFilter::FieldEqual }, { "!=", vtkAttributeFilter::FieldNotEqual },
    { "<>", vtkAttributeFilter::FieldNotEqual }, { ">", vtkAttributeFilter::FieldGreater },
    { ">=", vtkAttributeFilter::FieldGreaterOrEqual }, { "<", vtkAttributeFilter::FieldLess },
    { "<=", vtkAttributeFilter::FieldLessOrEqual } };
  // Stays 0 unless the whole operator text equals a table entry, so "=>" or a lone "!" is refused
  // below.
  condition.Operator = 0;
  for (const auto& known : operators)
  {
    if (op == known.Text)
    {
      condition.Operator = known.Code;
    }
  }
  condition.Field = Trim(text.substr(0, at));
  condition.Value = Trim(text.substr(end));
  if (!condition.Operator)
  {
    messages.Error("condition '" + text + "': unknown comparison '" + op +
      "' (use = != < <= > >=)");
    return false;
  }
  if (condition.Field.empty())
  {
    messages.Error("condition '" + text + "' names no field");
    return false;
  }
  // Tested before the quotes come off, so that '' passes here and then becomes an empty text.
  if (condition.Value.empty())
  {
    messages.Error("condition '" + text + "' has no value (write '' for an empty text)");
    return false;
  }
  // Removes one matching pair. The length test keeps a lone quote from serving as both ends, and
  // blanks inside the quotes survive because trimming is already done: ' a ' keeps its two spaces.
  const char quote = condition.Value.front();
  if ((quote == '\'' || quote == '"') && condition.Value.size() >= 2 &&
    condition.Value.back() == quote)
  {
    condition.Value = condition.Value.substr(1, condition.Value.size() - 2);
  }
  return true;
}

// True when strtod consumes the whole text, so "12abc" fails because parsing stops after 12. Empty
// text needs its own test, since start and end coincide there. Exponents such as 1e3 pass.
bool IsNumber(const std::string& text)
{
  char* end = nullptr;
  std::strtod(text.c_str(), &end);
  return !text.empty() && end == text.c_str() + text.size();
}

// The date in text, given as YYYY-MM-DD, YYYY/MM/DD or YYYYMMDD, as the
// number YYYYMMDD that date columns compare with; empty when text is none
// of these or names no calendar date (1974-13-45).
std::string DateNumber(const std::string& text)
{
  std::string digits = text;
  // Both separators must be the same: 1974-03-05 becomes 19740305, while 1974-03/05 keeps its ten
  // characters and fails the length test below.
  if (text.size() == 10 && text[4] == text[7] && (text[4] == '-' || text[4] == '/'))
  {
    digits = text.substr(0, 4) + text.substr(5, 2) + text.substr(8, 2);
  }
  // With exactly eight decimal digits established here, the stoi calls below can neither throw nor
  // overflow.
  if (digits.size() != 8 ||
    !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
  {
    return std::string();
  }
  const int year = std::stoi(digits.substr(0, 4));
  const int month = std::stoi(digits.substr(4, 2));
  const int day = std::stoi(digits.substr(6, 2));
  return year > 0 && vtkDateArray::IsValidDate(year, month, day) ? digits : std::string();
}

// Checks the condition against the column it names; a date value becomes
// the number YYYYMMDD that date columns compare with.
bool CheckCondition(
  const std::string& text, Condition& condition, vtkCellData* columns, Messages& messages)
{
  // The record number column is treated as absent, so users can neither query it nor be told of a
  // type mismatch on it.
  vtkAbstractArray* column = columns->GetAbstractArray(condition.Field.c_str());
  if (!column || condition.Field == RecordNumberArray)
  {
    messages.Error("condition '" + text + "': no column " + condition.Field + " (columns: " +
      ColumnList(columns) + ")");
    return false;
  }
  // Dates must be handled before the number test below: a vtkDateArray is a vtkDataArray too, and
  // 1974-03-05 would be refused there as no number.
  if (vtkDateArray::SafeDownCast(column))
  {
    const std::string date = DateNumber(condition.Value);
    if (date.empty())
    {
      messages.Error("condition '" + text + "': " + condition.Field + " holds dates, and '" +
        condition.Value + "' is no date; give the value as YYYY-MM-DD or YYYYMMDD");
      return false;
    }
    condition.Value = date;
    return true;
  }
  // Character arrays are data arrays as well but hold text, so they are exempt from the number
  // test.
  if (vtkDataArray::SafeDownCast(column) && !column->IsA("vtkCharArray") &&
    !IsNumber(condition.Value))
  {
    messages.Error("condition '" + text + "': " + condition.Field + " holds numbers, and '" +
      condition.Value + "' is no number");
    return false;
  }
  return true;
}

// Works from cheap checks to costly ones: condition syntax, then output names, then reading the
// input, and last the checks that need its columns. Errors in the conditions or in --select return
// ExitUsage; a bad output name or an unreadable input returns ExitFailure.
int RunWhere(const WhereOptions& options)
{
  Messages messages;
  const FeatureOptions& files = options.Files;
  std::vector<Condition> conditions;
  for (const std::string& text : options.Conditions)
  {
    Condition condition;
    if (!ParseCondition(text, condition, messages))
    {
      return ExitUsage;
    }
    conditions.push_back(condition);
  }
  if (!CheckVectorName("OUT", files.Output, messages) ||
    !OutputSparesInputs(files.Output, { { "IN", files.Input } }, messages))
  {
    return ExitFailure;
  }
  Progress progress(files.Quiet || files.Json, messages);
  const apps::FeatureInput input = apps::ReadFeatureInput(files, messages, progress);
  if (!input.Vector.Data)
  {
    return ExitFailure;
  }
  // Every piece has the columns of the first.
  vtkCellData* columns = input.Vector.Data->GetCellData();
  vtkNew<vtkAttributeFilter> filter;
  // Both lists run in step, since the loop above adds one parsed condition per text or returns.
  // The check must come before AddQuery because it may rewrite a date value into the form the
  // query needs.
  for (std::size_t i = 0; i < conditions.size(); ++i)
  {
    if (!CheckCondition(options.Conditions[i], conditions[i], columns, messages))
    {
      return ExitUsage;
    }
    filter->AddQuery(conditions[i].Field.c_str(), conditions[i].Operator,
      conditions[i].Value.c_str());
  }
  // Without --select no column is added to the filter. A name that matches no column stops the run
  // before anything is filtered.
  for (const std::string& field : options.Select)
  {
    if (!columns->GetAbstractArray(field.c_str()) || field == RecordNumberArray)
    {
      messages.Error("--select: no column " + field + " (columns: " + ColumnList(columns) + ")");
      return ExitUsage;
    }
    filter->AddColumn(field.c_str());
  }
  if (!options.Select.empty() && columns->GetAbstractArray(RecordNumberArray))
  {
    // The records stay records: their numbers are no column of their own.
    filter->AddColumn(RecordNumberArray);
  }
  // Gathers what the shared feature runner needs. The filter is a local object, and it stays alive
  // until RunFeatureFilter has returned.
  apps::FeatureRun run;
  run.Command = "where";
  run.Label = "Selecting features";
  run.Filter = filter;
  // The attribute filter hands on plain record numbers itself.
  run.Finish = [](vtkPolyData* selected, vtkPolyData*) { return vtkSmartPointer<vtkPolyData>(selected); };
  // Taken from the input, because a selection that matches nothing has no features left to show a
  // shape type.
  run.EmptyShapeType = ShapeTypeOf(input.Vector);
  return apps::RunFeatureFilter(files, input, run, messages, progress);
}
}

Command AddCommand_where(CLI::App& app)
{
  // CLI11 keeps references to these fields and fills them when the command line is parsed, after
  // this function has returned. The returned callback shares ownership, so the options live as
  // long as it does.
  auto options = std::make_shared<WhereOptions>();
  CLI::App* command = app.add_subcommand("where", "Keep the features whose attributes meet conditions");
  command->description(
    "Write the features of IN whose attributes meet every CONDITION to OUT.\n"
    "A condition is \"FIELD OP VALUE\" with OP one of = != < <= > >= (== and <>\n"
    "too): text columns compare byte by byte, number columns as numbers, date\n"
    "columns with a value YYYY-MM-DD, YYYY/MM/DD or YYYYMMDD; quotes around a\n"
    "value are dropped. A missing value (an empty text, a blank date or\n"
    "number) meets no condition, != included, as in SQL and ogr2ogr -where. A\n"
    "condition that names no column or gives a value the column cannot hold is\n"
    "refused (exit 2). --select keeps only the listed columns.");
  command->footer("Examples:\n"
                  "  kartovex where wells.shp deep.shp \"DEPTH_M >= 40\" \"NAME != 'Old Well'\"\n"
                  "  kartovex where parcels.shp big.vtp \"AREA_HA > 10\" --select NAME,AREA_HA");
  // CLI11 hands out positional arguments in the order they were added, so the file options must be
  // registered before CONDITION, which takes the words that remain.
  AddFeatureOptions(command, options->Files, "The vector file to read");
  AddPiecesOption(command, options->Files);
  command->add_option("CONDITION", options->Conditions, "FIELD OP VALUE (all must hold)");
  // The delimiter splits one argument into several entries: NAME,AREA_HA gives two columns.
  command->add_option("--select", options->Select, "Columns to keep, comma-separated")
    ->delimiter(',');
  return Command{ command, [options]() { return RunWhere(*options); } };
}
}
