/* Wine 8 kills a process now and then as it ends while a thread that it has
   just created is still starting: wine itself dies of a segmentation fault
   (status 139) in its ntdll, after all the program's output. This program
   has nothing else: it starts a thread that waits for the main thread's
   end, as GoogleTest's Windows port does at a program's first test, prints
   the line that a passing GoogleTest program ends with, and ends. On two
   busy cores about one run in a hundred dies:

     taskset -c 0,1 sh -c 'while :; do :; done' &   (twice)
     for i in $(seq 1000); do
       taskset -c 0,1 cmake/wine-run build/win32/bin/thread_at_exit.exe >/dev/null || echo $?
     done

   Each line that the loop prints is a run that wine killed. cmake/wine-gtest-run
   runs a test program once more in that case alone. */
#include <stdio.h>
#include <windows.h>

static DWORD WINAPI Watch(LPVOID thread) {
  WaitForSingleObject((HANDLE)thread, INFINITE);
  return 0;
}

int main(void) {
  HANDLE self = OpenThread(SYNCHRONIZE, FALSE, GetCurrentThreadId());
  DWORD id;
  HANDLE watcher = CreateThread(NULL, 0, Watch, self, CREATE_SUSPENDED, &id);
  if (!self || !watcher) return 1;
  ResumeThread(watcher);
  CloseHandle(watcher);
  puts("[  PASSED  ] 1 test.");
  return 0;
}
