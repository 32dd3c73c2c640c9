// A helper the Windows service tests start as a separate process:
//
//   child_process acquire <name> <scope>   exit 0 when the instance guard
//                                           was acquired, 1 when refused
//   child_process abandon <name> <scope>   acquires and ends without release
//   child_process wait <file>              writes its process id into <file>,
//                                          then waits until it is ended
//   child_process write <file>             writes "ran" into <file>

#include <windows.h>

#include <fstream>
#include <string>

#include "sys/instance_mutex.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string command = argv[1];
  if (command == "acquire" || command == "abandon") {
    if (argc < 4) return 2;
    orvane::InstanceMutex* mutex = new orvane::InstanceMutex(argv[3]);
    if (!mutex->acquire(argv[2])) return 1;
    // Ends without running the destructor: the mutex is abandoned.
    if (command == "abandon") ExitProcess(0);
    delete mutex;
    return 0;
  }
  if (command == "wait") {
    std::ofstream(argv[2]) << GetCurrentProcessId();
    Sleep(INFINITE);
    return 0;
  }
  if (command == "write") {
    std::ofstream(argv[2]) << "ran";
    return 0;
  }
  return 2;
}
