/*
 * Routes GDAL's messages to the VTK object doing the work for as long as a scope object lives. The
 * constructor pushes a handler with the scope as user data, GDAL calls that handler, and the
 * handler passes each message to Receive. Warnings and debug texts go out at once, while failures
 * collect until a caller takes them or the destructor reports them.
 */
#include "GdalMessageScope.h"
#include "GdalLibraryLoad.h"

#include "vtkAlgorithm.h"
#include "vtkSetGet.h"

namespace kartovex::frame
{
// The functions of GDAL's message handling a scope calls.
struct GdalMessageFunctions
{
  KARTOVEX_GDAL_CPL_FUNCTIONS(KARTOVEX_GDAL_POINTER)
};

namespace
{
const FunctionTable<GdalMessageFunctions>& MessageLibrary()
{
  // The function-local static resolves the table once, on first use, even when several threads get
  // here together.
  static const FunctionTable<GdalMessageFunctions> table(
    [](void* library, GdalMessageFunctions& functions, std::string& missing) {
      KARTOVEX_GDAL_CPL_FUNCTIONS(KARTOVEX_GDAL_RESOLVE)
    });
  return table;
}

void CPL_STDCALL ForwardMessage(CPLErr errorClass, CPLErrorNum, const char* message)
{
  // Loaded() makes no check of its own; it holds here because this handler is pushed only after
  // Get() returned a table.
  auto* scope = static_cast<MessageScope*>(MessageLibrary().Loaded().CPLGetErrorHandlerUserData());
  if (scope)
  {
    scope->Receive(static_cast<int>(errorClass), message);
  }
}
}

MessageScope::MessageScope(vtkAlgorithm* owner)
  : Owner(owner)
{
  // Without GDAL there are no messages to take: the caller reports why.
  this->Gdal = MessageLibrary().Get();
  if (this->Gdal)
  {
    this->Gdal->CPLPushErrorHandlerEx(ForwardMessage, this);
  }
}

MessageScope::~MessageScope()
{
  // A null table means nothing was pushed, so popping would not be balanced.
  if (this->Gdal)
  {
    this->Gdal->CPLPopErrorHandler();
  }
  if (!this->Failures.empty())
  {
    vtkErrorWithObjectMacro(this->Owner, << "GDAL: " << this->Failures);
  }
}

void MessageScope::Receive(int errorClass, const char* message)
{
  std::string text = message ? message : "";
  for (const auto& alias : this->Aliases)
  {
    // The search resumes behind the inserted text, so a user path that itself contains the alias
    // is not replaced again.
    for (std::size_t at = text.find(alias.first); at != std::string::npos;
         at = text.find(alias.first, at + alias.second.size()))
    {
      text.replace(at, alias.first.size(), alias.second);
    }
  }
  switch (errorClass)
  {
    case CE_Warning:
      vtkWarningWithObjectMacro(this->Owner, << "GDAL: " << text);
      break;
    case CE_Failure:
    case CE_Fatal:
      if (!this->Failures.empty())
      {
        this->Failures += "; ";
      }
      this->Failures += text;
      break;
    default:
      // Debug messages only with the owner's Debug flag.
      vtkDebugWithObjectMacro(this->Owner, << "GDAL: " << text);
      break;
  }
}

void MessageScope::AddPathAlias(const std::string& gdalPath, const std::string& userPath)
{
  this->Aliases.emplace_back(gdalPath, userPath);
}

std::string MessageScope::TakeFailures()
{
  std::string taken;
  // The swap empties Failures, so the destructor does not report again what a caller has taken.
  taken.swap(this->Failures);
  return taken;
}

std::string MessageScope::TakeFailureSuffix()
{
  const std::string taken = this->TakeFailures();
  return taken.empty() ? std::string() : ": " + taken;
}
}
