// plughost: loads a plug-in into the reference host, lists what it registers
// and calls its methods from the command line.
//
//   plughost list [--no-startup] PLUGIN
//   plughost call [--raw] [--no-startup] PLUGIN METHOD [ARG...]
//
// The options may also follow PLUGIN; every word after METHOD is an argument.
// Exit status 0 on success. On a failure, one line goes to stderr and the
// status comes from the error's kind: 2 for bad input (the host refuses), 1
// when the plug-in answers a call with something no host accepts.
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "refhost/plughost_args.h"
#include "refhost/refhost.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace {

using refhost::Done;
using refhost::Error;
using refhost::Expected;

const char kUsage[] =
    "usage: plughost list [--no-startup] PLUGIN\n"
    "       plughost call [--raw] [--no-startup] PLUGIN METHOD [ARG...]\n";

// What the command line asks for.
struct Command {
  bool call = false;  // call, else list
  bool raw = false;
  bool noStartup = false;
  std::string path;
  std::string method;              // call only
  std::vector<std::string> words;  // call only: the arguments as written
};

Expected<Command> ReadCommand(const std::vector<std::string>& words) {
  Command c;
  const std::string& verb = words[0];
  if (verb != "list" && verb != "call")
    return Error("unknown command \"" + refhost::Quoted(verb) + "\" (use list or call)");
  c.call = verb == "call";
  size_t next = 1;
  // The options, before the plug-in or just after it: no method's name
  // begins with --.
  auto options = [&]() -> Expected<Done> {
    for (; next < words.size() && words[next].rfind("--", 0) == 0; ++next) {
      if (words[next] == "--raw" && c.call)
        c.raw = true;
      else if (words[next] == "--no-startup")
        c.noStartup = true;
      else
        return Error("unknown option " + refhost::Quoted(words[next]));
    }
    return Done{};
  };
  if (Expected<Done> read = options(); !read) return read.error();
  if (next == words.size()) return Error("no plug-in given");
  c.path = words[next++];
  if (Expected<Done> read = options(); !read) return read.error();
  if (!c.call) {
    if (next != words.size()) return Error("list takes one plug-in and nothing more");
    return c;
  }
  if (next == words.size()) return Error("no method given");
  c.method = words[next++];
  c.words.assign(words.begin() + static_cast<std::ptrdiff_t>(next), words.end());
  return c;
}

// What the plug-in wrote to the debugger output so far, onto stderr.
void ShowDebugOutput() {
  for (const std::string& message : refhost::TakeDebugOutput()) {
    std::fwrite(message.data(), 1, message.size(), stderr);
    if (message.empty() || message.back() != '\n') std::fputc('\n', stderr);
  }
  std::fflush(stderr);
}

void List(const refhost::Host& host) {
  if (host.version())
    std::printf("interface version %d\n", static_cast<int>(*host.version()));
  else
    std::printf("no interface version reported\n");
  for (const refhost::Registration& r : host.registrations()) std::printf("%s\n", r.declarationText.c_str());
}

// The arguments of a call of `d`, each word read by the type of its parameter.
Expected<std::vector<refhost::Arg>> ReadArgs(const refhost::Declaration& d, const std::vector<std::string>& words) {
  // The count comes first: it says which parameter each word is for.
  if (Expected<Done> counted = refhost::CheckArgumentCount(d, words.size()); !counted) return counted.error();
  std::vector<refhost::Arg> args;
  for (size_t i = 0; i < words.size(); ++i) {
    Expected<refhost::Arg> arg = plughost::ParseArg(d.params[i], words[i]);
    if (!arg)
      return Error("argument " + std::to_string(i + 1) + " (" + d.paramTypeNames[i] + "): " + arg.error().message);
    args.push_back(std::move(*arg));
  }
  return args;
}

void Print(const refhost::Result& result, bool raw) {
  if (result.type == refhost::Type::String) {
    if (raw) {
#if defined(_WIN32)
      _setmode(_fileno(stdout), _O_BINARY);
#endif
      std::fwrite(result.text.data(), 1, result.text.size(), stdout);
    } else {
      std::printf("%s\n", plughost::Escape(result.text).c_str());
    }
  } else if (result.type == refhost::Type::Integer || result.type == refhost::Type::Color) {
    std::printf("%d\n", static_cast<int>(result.integer));
  }
}

// Loads and starts the plug-in, then lists it or calls its method. What the
// plug-in writes to the debugger output goes to stderr on the way, before
// any error.
Expected<Done> Run(const Command& c) {
  refhost::CaptureDebugOutput();
  Expected<std::unique_ptr<refhost::Module>> module =
      refhost::Module::Load(c.path, c.noStartup ? refhost::LoadMode::NoStartup : refhost::LoadMode::Normal);
  ShowDebugOutput();
  if (!module) return module.error();

  refhost::Host host;
  (*module)->Start(host);
  ShowDebugOutput();
  if (!c.call) {
    List(host);
    return Done{};
  }

  const refhost::Registration* method = host.Find(c.method);
  if (!method) return Error(refhost::Quoted(c.path) + " registers no method " + refhost::Quoted(c.method));
  Expected<std::vector<refhost::Arg>> args = ReadArgs(method->declaration, c.words);
  if (!args) return args.error();
  Expected<refhost::Result> result = host.Call(*method, *args);
  ShowDebugOutput();
  if (!result) return result.error();
  Print(*result, c.raw);
  return Done{};
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  if (words.empty() || plughost::AsksForHelp(words[0])) {
    std::fputs(kUsage, words.empty() ? stderr : stdout);
    return words.empty() ? 2 : 0;
  }
  Expected<Command> command = ReadCommand(words);
  Expected<Done> done = command ? Run(*command) : Expected<Done>(command.error());
  if (done) return 0;
  std::fprintf(stderr, "plughost: %s\n", done.error().message.c_str());
  return done.error().kind == Error::PluginFault ? 1 : 2;
}
