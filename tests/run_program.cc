/*
 * Runs a built program as a child process in a given directory, with standard input from a
 * temporary file and a time limit, and collects its standard output through a pipe and its
 * standard error through a second temporary file. runVelvarin and runAdmin pick the binary. When a
 * hook must run in the child before exec, they switch to a copy that any user may run, made once
 * per process by a function-local static. runAdminOnTerminal points the child's standard output at
 * a pseudo-terminal and drains it on a thread. OperatorsAtWork starts one velvarin per thread at
 * once, and finish must join them before their runs are read.
 */
#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <thread>

namespace {

// A copy of the program at `path` where any user may run it, made once a
// process: a child that takes another user's ids cannot reach a build
// folder in a home that others may not enter, such as root's.
class RunnableByAnyone {
 public:
  explicit RunnableByAnyone(const std::filesystem::path& path) {
    char folder[] = "/tmp/velvarin-run-XXXXXX";
    std::error_code error;
    if (mkdtemp(folder) == nullptr) return;
    folder_ = folder;
    // mkdtemp makes the folder for its owner alone, so it is opened to 0755 for others to enter;
    // failures land in `error` instead of throwing.
    std::filesystem::permissions(folder_, std::filesystem::perms(0755), error);
    program_ = folder_ / path.filename();
    // The copy keeps the build's mode, which a umask such as 077 leaves
    // closed to other users.
    if (!std::filesystem::copy_file(path, program_, error)) {
      // Without a copy the build itself is run.
      program_ = path;
    } else {
      std::filesystem::permissions(program_, std::filesystem::perms(0755), error);
    }
  }
  ~RunnableByAnyone() {
    std::error_code error;
    // Removes the copy with its folder; when mkdtemp failed there is no folder and nothing is
    // removed.
    if (!folder_.empty()) std::filesystem::remove_all(folder_, error);
  }
  RunnableByAnyone(const RunnableByAnyone&) = delete;
  RunnableByAnyone& operator=(const RunnableByAnyone&) = delete;
  [[nodiscard]] const char* program() const { return program_.c_str(); }

 private:
  std::filesystem::path folder_;
  std::filesystem::path program_;
};

// Standard input is a seekable file rather than a pipe, so the whole input is present and end of
// input comes once it is consumed. Standard error goes to a file so that a child writing much of
// it cannot block on a full pipe while the parent reads only standard output.
ProgramRun runProgram(const char* binary, const std::string& dir, const std::string& input,
                      const std::vector<std::string>& args, int timeoutSeconds,
                      const std::function<void()>& beforeExec = {}) {
  ProgramRun run;
  FILE* in = std::tmpfile();
  FILE* errors = std::tmpfile();
  if (in == nullptr || errors == nullptr) return run;
  std::fwrite(input.data(), 1, input.size(), in);
  std::fflush(in);
  int inFd = fileno(in);
  // The child inherits this descriptor with its offset, which after the write sits at the end;
  // without the rewind the child would read nothing.
  lseek(inFd, 0, SEEK_SET);
  int out[2];
  if (pipe(out) != 0) return run;

  pid_t child = fork();
  if (child == 0) {
    dup2(inFd, STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(fileno(errors), STDERR_FILENO);
    // Both pipe ends are closed after dup2, so the child's standard output is its only write end.
    close(out[0]);
    close(out[1]);
    // The hook runs after the redirections, so a hook that moves standard output wins over the
    // pipe. It runs before chdir and execv, so ids it takes apply to both.
    if (beforeExec) beforeExec();
    if (chdir(dir.c_str()) != 0) _exit(127);
    std::vector<char*> argv{const_cast<char*>(binary)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(binary, argv.data());
    _exit(127);
  }
  // The parent's write end must go, or read never sees end of file after the child exits.
  close(out[1]);
  std::fclose(in);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  char block[65536];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{out[0], POLLIN, 0};
    // The deadline bounds the whole run, and each poll waits only for what is left of it. On
    // timeout SIGKILL ends the child, WIFEXITED is then false, and status stays -1.
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) == 0) {
      run.timedOut = true;
      kill(child, SIGKILL);
      break;
    }
    ssize_t n = read(out[0], block, sizeof block);
    // End of file, once every writer is closed, or a read error ends collection.
    if (n <= 0) break;
    run.output.append(block, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  // Reaps the child after a timeout too.
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  // Standard error is read only after the child is gone, when the file holds all it wrote.
  std::rewind(errors);
  for (int c = std::fgetc(errors); c != EOF; c = std::fgetc(errors)) {
    run.errors.push_back(static_cast<char>(c));
  }
  std::fclose(errors);
  return run;
}

}  // namespace

ProgramRun runVelvarin(const std::string& dir, const std::string& input,
                       const std::vector<std::string>& args, int timeoutSeconds,
                       const std::function<void()>& beforeExec) {
  // Without a hook no ids change, so the build runs in place.
  if (!beforeExec) return runProgram(VELVARIN_BINARY, dir, input, args, timeoutSeconds);
  // What runs first may take another user's ids.
  static const RunnableByAnyone velvarin(VELVARIN_BINARY);
  return runProgram(velvarin.program(), dir, input, args, timeoutSeconds, beforeExec);
}

ProgramRun runAdmin(const std::string& dir, const std::vector<std::string>& args,
                    int timeoutSeconds, const std::function<void()>& beforeExec) {
  if (!beforeExec) return runProgram(ADMIN_BINARY, dir, "", args, timeoutSeconds);
  // What runs first may take another user's ids.
  static const RunnableByAnyone admin(ADMIN_BINARY);
  return runProgram(admin.program(), dir, "", args, timeoutSeconds, beforeExec);
}

ProgramRun runAdminOnTerminal(const std::string& dir, const std::vector<std::string>& args,
                              unsigned short columns, const std::function<void()>& beforeExec) {
  int screen = -1;
  int keyboard = -1;
  winsize size{};
  size.ws_row = 24;
  size.ws_col = columns;
  if (openpty(&screen, &keyboard, nullptr, nullptr, &size) != 0) {
    ProgramRun none;
    none.errors = "no terminal to run on";
    return none;
  }
  // Read while it runs: a terminal holds little unread.
  std::string shown;
  std::thread reader([&shown, screen] {
    char block[4096];
    for (ssize_t n = 0; (n = read(screen, block, sizeof block)) > 0;) {
      shown.append(block, static_cast<std::size_t>(n));
    }
  });
  // The child's standard output moves from the pipe to the terminal after the caller's hook, so
  // the pipe stays empty and `output` is replaced by what the terminal received.
  ProgramRun run = runAdmin(dir, args, 60, [&] {
    if (beforeExec) beforeExec();
    dup2(keyboard, STDOUT_FILENO);
  });
  close(keyboard);  // the last writer gone, reading ends
  reader.join();
  close(screen);
  // The terminal sends each LF out as CR LF, and every CR is dropped, including any the program
  // wrote itself.
  std::erase(shown, '\r');
  run.output = std::move(shown);
  return run;
}

// Choice 1 opens adding, each booking is answered field by field, y continues, and after the last
// one n declines and 7 quits. For count 2 that is: 1, booking 1, y, booking 2, n, 7. A count below
// 1 gives only "1\n".
std::string manyBookings(const std::string& who, int count) {
  std::string input = "1\n";
  for (int i = 1; i <= count; ++i) {
    input += std::to_string(i) + "\n" + who + "\nZootopia\n24-12-2026\n1930\n2\n-3\nAdult\n150\n";
    input += i < count ? "y\n" : "n\n7\n";
  }
  return input;
}

OperatorsAtWork::OperatorsAtWork(const std::string& dir, int operators, int each)
    : runs_(static_cast<std::size_t>(operators)) {
  for (int i = 0; i < operators; ++i) {
    running_.emplace_back([this, dir, i, each] {
      runs_[static_cast<std::size_t>(i)] =
          runVelvarin(dir, manyBookings("operator " + std::to_string(i), each), {}, 600);
    });
  }
}

const std::vector<ProgramRun>& OperatorsAtWork::finish() {
  for (std::thread& t : running_) {
    // joinable skips threads already joined, so the destructor may call finish after the caller
    // has.
    if (t.joinable()) t.join();
  }
  return runs_;
}
