// plughost: loads a plug-in into the reference host, lists what it registers
// and calls its methods from the command line.
//
//   plughost list [--no-startup] PLUGIN
//   plughost call [--raw] [--no-startup] PLUGIN METHOD [ARG...]
//
// Exit status 0 on success, 2 on bad input (one line on stderr), 1 when the
// plug-in answers a call with something no host accepts.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "refhost/plughost_args.h"
#include "refhost/refhost.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace {

const char kUsage[] =
    "usage: plughost list [--no-startup] PLUGIN\n"
    "       plughost call [--raw] [--no-startup] PLUGIN METHOD [ARG...]\n";

int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "plughost: %s\n", message.c_str());
  return status;
}

// A call the host refuses to make is bad input (2); a plug-in that breaks the
// host's rules answers with something no host accepts (1).
int ExitStatus(refhost::CallError kind) {
  switch (kind) {
    case refhost::CallError::Refused: return 2;
    case refhost::CallError::PluginFault: return 1;
  }
  return 1;
}

// What the plug-in wrote to the debugger output so far, onto stderr.
void ShowDebugOutput() {
  for (const std::string& message : refhost::TakeDebugOutput()) {
    std::fwrite(message.data(), 1, message.size(), stderr);
    if (message.empty() || message.back() != '\n') std::fputc('\n', stderr);
  }
  std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  if (words.empty() || words[0] == "--help" || words[0] == "-h") {
    std::fputs(kUsage, words.empty() ? stderr : stdout);
    return words.empty() ? 2 : 0;
  }
  const std::string verb = words[0];
  if (verb != "list" && verb != "call") return Fail(2, "unknown command \"" + verb + "\" (use list or call)");

  bool raw = false;
  bool noStartup = false;
  size_t next = 1;
  for (; next < words.size() && words[next].rfind("--", 0) == 0; ++next) {
    if (words[next] == "--raw" && verb == "call")
      raw = true;
    else if (words[next] == "--no-startup")
      noStartup = true;
    else
      return Fail(2, "unknown option " + words[next]);
  }
  if (next == words.size()) return Fail(2, "no plug-in given");
  const std::string path = words[next++];
  if (verb == "list" && next != words.size()) return Fail(2, "list takes one plug-in and nothing more");
  if (verb == "call" && next == words.size()) return Fail(2, "no method given");

  refhost::CaptureDebugOutput();
  std::string error;
  std::unique_ptr<refhost::Module> module =
      refhost::Module::Load(path, noStartup ? refhost::LoadMode::NoStartup : refhost::LoadMode::Normal, &error);
  ShowDebugOutput();
  if (!module) return Fail(2, error);

  refhost::Host host;
  module->Start(host);
  ShowDebugOutput();

  if (verb == "list") {
    if (host.version())
      std::printf("interface version %d\n", static_cast<int>(*host.version()));
    else
      std::printf("no interface version reported\n");
    for (const refhost::Registration& r : host.registrations()) std::printf("%s\n", r.declarationText.c_str());
    return 0;
  }

  const std::string methodName = words[next++];
  const refhost::Registration* method = host.Find(methodName);
  if (!method) return Fail(2, path + " registers no method " + methodName);
  const refhost::Declaration& d = method->declaration;
  // The count comes first: each word is read by the type of its parameter.
  const size_t given = words.size() - next;
  if (!refhost::TakesArguments(d, given, &error)) return Fail(2, error);
  std::vector<refhost::Arg> args;
  for (size_t i = 0; i < given; ++i) {
    std::optional<refhost::Arg> arg = plughost::ParseArg(d.params[i], words[next + i], &error);
    if (!arg) return Fail(2, "argument " + std::to_string(i + 1) + " (" + d.paramTypeNames[i] + "): " + error);
    args.push_back(std::move(*arg));
  }

  refhost::CallFailure failure;
  std::optional<refhost::Result> result = host.Call(*method, args, &failure);
  ShowDebugOutput();
  if (!result) return Fail(ExitStatus(failure.kind), failure.message);
  if (result->type == refhost::Type::String) {
    if (raw) {
#if defined(_WIN32)
      _setmode(_fileno(stdout), _O_BINARY);
#endif
      std::fwrite(result->text.data(), 1, result->text.size(), stdout);
    } else {
      std::printf("%s\n", plughost::Escape(result->text).c_str());
    }
  } else if (result->type == refhost::Type::Integer || result->type == refhost::Type::Color) {
    std::printf("%d\n", static_cast<int>(result->integer));
  }
  return 0;
}
