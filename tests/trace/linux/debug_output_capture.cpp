// Linux half of debug_output_capture.h: standard error is pointed at a
// datagram socket while the action runs.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <thread>

#include "trace/debug_output_capture.h"

namespace dorvaneu_test {

std::vector<std::string> captureDebugOutput(const std::function<void()>& action) {
  std::vector<std::string> captured;
  int sockets[2];
  if (socketpair(AF_UNIX, SOCK_DGRAM, 0, sockets) != 0) {
    ADD_FAILURE() << "socketpair failed: " << errno;
    return captured;
  }
  // Drained while the action runs, so that a full socket buffer never blocks
  // the traces. Datagram sockets have no end-of-file (a 0 is an empty
  // datagram): the reader stops once the action has finished and the queue
  // is empty.
  std::atomic<bool> finished{false};
  std::thread reader([&captured, &finished, socket = sockets[0]] {
    char datagram[65536];
    for (;;) {
      const bool last = finished.load();
      pollfd readable{socket, POLLIN, 0};
      while (poll(&readable, 1, last ? 0 : 10) > 0) {
        const ssize_t length = recv(socket, datagram, sizeof(datagram), MSG_DONTWAIT);
        if (length < 0) break;
        captured.emplace_back(datagram, static_cast<size_t>(length));
      }
      if (last) return;
    }
  });
  std::fflush(stderr);
  const int savedStandardError = dup(STDERR_FILENO);
  dup2(sockets[1], STDERR_FILENO);
  action();
  dup2(savedStandardError, STDERR_FILENO);
  close(savedStandardError);
  finished = true;
  reader.join();
  close(sockets[1]);
  close(sockets[0]);
  return captured;
}

}  // namespace dorvaneu_test
