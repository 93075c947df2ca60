/* A stand-in terminal emulator for the launcher's tests: notes its process id and
   arguments, runs the program after "-e" with no input, then stays open like a
   console window until it is ended. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  const char* log = getenv("FAKE_TERMINAL_LOG");
  if (log) {
    FILE* f = fopen(log, "a");
    if (f) {
      fprintf(f, "pid %d\n", (int)getpid());
      for (int i = 1; i < argc; ++i) fprintf(f, "arg %s\n", argv[i]);
      /* Where its standard streams lead. */
      for (int fd = 0; fd < 3; ++fd) {
        char link[64], target[512];
        snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        ssize_t n = readlink(link, target, sizeof target - 1);
        target[n > 0 ? n : 0] = 0;
        fprintf(f, "fd%d %s\n", fd, target);
      }
      fclose(f);
    }
  }
  int first = (argc > 1 && strcmp(argv[1], "-e") == 0) ? 2 : 1;
  if (first < argc) {
    pid_t child = fork();
    if (child == 0) {
      int in = open("/dev/null", O_RDONLY);
      if (in >= 0) dup2(in, 0);
      execv(argv[first], argv + first);
      _exit(127);
    }
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
  }
  for (;;) pause();
}
