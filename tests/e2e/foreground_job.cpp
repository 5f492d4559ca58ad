// Runs a program as a job shell runs a foreground job: in a process group of its own that owns
// the terminal, with this process as its parent in the same session. Only then does SIGTSTP stop
// it (the stop signals are ignored in a process group without such a parent, as the harness's
// session leader would be). Ends as the program ended.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  signal(SIGTTOU, SIG_IGN);  // handing the terminal over from here
  const pid_t pid = fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    setpgid(0, 0);
    tcsetpgrp(STDIN_FILENO, getpid());
    signal(SIGTTOU, SIG_DFL);
    execv(argv[1], argv + 1);
    _exit(127);
  }
  setpgid(pid, pid);
  tcsetpgrp(STDIN_FILENO, pid);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return 1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  signal(WTERMSIG(status), SIG_DFL);
  raise(WTERMSIG(status));
  return 1;
}
