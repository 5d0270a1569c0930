// Plays one start of the client against a local state folder, for the tests
// that need a real second process:
//
//   instance_probe <folder> start [--autostart]   claim, then leave (prints "running" when it became the instance)
//   instance_probe <folder> serve                 claim and listen; prints "shown" per activation
//   instance_probe <folder> late                  claim; listen only after a line on standard input
//
// "serve" and "late" print "claimed" (or "secondary") first and run until
// standard input ends.

#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>

#include "qorvex/runtime/instance/single_instance.hpp"
#include "runtime/core/base/failure.hpp"
#include "runtime/core/base/process.hpp"

int main(int argc, char** argv) {
  vesk::core::ignoreBrokenPipe();
  if (argc < 3) return 2;
  std::string mode = argv[2];
  bool automatic = argc > 3 && std::string(argv[3]) == "--autostart";
  try {
    // Activations are shown on the session's own thread: a pending one may be
    // served as soon as listen() returns, and must not print before "listening".
    std::mutex output;
    qorvex::runtime::DesktopSession session(argv[1]);
    bool claimed = session.claim(automatic);
    if (mode == "start") {
      if (claimed) std::cout << "running" << std::endl;
      session.close();
      return 0;
    }
    std::cout << (claimed ? "claimed" : "secondary") << std::endl;
    if (!claimed) return 0;
    auto show = [&output] {
      std::lock_guard guard(output);
      std::cout << "shown" << std::endl;
    };
    std::string line;
    if (mode == "late") std::getline(std::cin, line);
    {
      std::lock_guard guard(output);
      session.listen(show);
      std::cout << "listening" << std::endl;
    }
    while (std::getline(std::cin, line)) {
    }
    session.close();
    return 0;
  } catch (const vesk::core::Failure& failure) {
    std::cerr << failure.toString() << std::endl;
    return 1;
  }
}
