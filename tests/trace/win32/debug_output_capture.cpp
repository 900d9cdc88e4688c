// Win32 half of debug_output_capture.h: a vectored exception handler sees
// each debug-string exception in-process.
#include <windows.h>

#include <gtest/gtest.h>

#include <mutex>

#include "trace/debug_output_capture.h"

namespace dorvaneu_test {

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

}  // namespace dorvaneu_test
