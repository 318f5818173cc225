#pragma once

#include "platform/log/LogField.h"

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrovane {

enum class LogLevel { debug, info, notice, error, fault };

const char* logLevelName(LogLevel);

// A line as it leaves the process: private values are already redacted.
struct LogRecord {
    std::string subsystem;
    std::string category;
    LogLevel level = LogLevel::notice;
    // The format with its placeholders filled from the first fields.
    std::string message;
    // Every field of the line in order, private ones redacted.
    std::vector<std::pair<std::string, std::string>> fields;
    // How many of the fields a placeholder of the format took.
    std::size_t filledFieldCount = 0;

    // The filled message followed by " name=value" for each field no placeholder took: the text
    // written to the journal or to standard error.
    std::string renderedText() const;
    // "[subsystem:category] level: message name=value ...", the line written to standard error.
    std::string consoleLine() const;
};

// A logger for one component. Lines go to the systemd journal when it is running, else to standard
// error, under the logger's subsystem ("com.kestrovane" unless a component names its own) and the
// component's category.
class Log {
public:
    static constexpr std::string_view defaultSubsystem = "com.kestrovane";

    explicit Log(std::string category, std::string subsystem = std::string(defaultSubsystem));

    const std::string& subsystem() const { return m_subsystem; }
    const std::string& category() const { return m_category; }

    void debug(std::string_view message, std::initializer_list<LogField> fields = {}) const;
    void info(std::string_view message, std::initializer_list<LogField> fields = {}) const;
    void notice(std::string_view message, std::initializer_list<LogField> fields = {}) const;
    void error(std::string_view message, std::initializer_list<LogField> fields = {}) const;
    void fault(std::string_view message, std::initializer_list<LogField> fields = {}) const;

    void write(LogLevel, std::string_view message, std::initializer_list<LogField> fields) const;

private:
    std::string m_subsystem;
    std::string m_category;
};

using LogSink = std::function<void(const LogRecord&)>;

// Routes every line to a sink of the caller's for its lifetime (nested captures restore the previous
// one). Used by tests and by the diagnostics breadcrumb trail.
class ScopedLogCapture {
public:
    explicit ScopedLogCapture(LogSink);
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

private:
    LogSink m_previous;
};

}
