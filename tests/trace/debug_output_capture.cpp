#include "trace/debug_output_capture.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include <mutex>
#else
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <thread>
#endif

namespace dorvaneu_test {

#ifdef _WIN32

namespace {

std::vector<std::string>* gCaptured = nullptr;
std::mutex gCapturedLock;  // the action may trace from several threads

LONG CALLBACK onDebugString(EXCEPTION_POINTERS* exception) {
  const EXCEPTION_RECORD* record = exception->ExceptionRecord;
  if (gCaptured == nullptr || record->ExceptionCode != DBG_PRINTEXCEPTION_C ||
      record->NumberParameters < 2) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  const size_t declaredLength = static_cast<size_t>(record->ExceptionInformation[0]);
  const char* text = reinterpret_cast<const char*>(record->ExceptionInformation[1]);
  std::string piece(text, declaredLength);
  if (!piece.empty() && piece.back() == '\0') piece.pop_back();
  const std::lock_guard<std::mutex> guard(gCapturedLock);
  gCaptured->push_back(std::move(piece));
  // Handled, as an attached debugger would: the output call returns.
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

std::vector<std::string> captureDebugOutput(const std::function<void()>& action) {
  std::vector<std::string> captured;
  gCaptured = &captured;
  void* handler = AddVectoredExceptionHandler(1, &onDebugString);
  EXPECT_NE(handler, nullptr);
  action();
  RemoveVectoredExceptionHandler(handler);
  gCaptured = nullptr;
  return captured;
}

#else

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

#endif

}  // namespace dorvaneu_test
