#pragma once
// The levels of the application log. The log window and the status line take levels 1 to 3; a
// message at any other level reaches neither the window nor the file.
namespace dravo {

enum LogLevel : int { kLogDebug = 0, kLogInfo = 1, kLogWarning = 2, kLogError = 3 };

}  // namespace dravo
