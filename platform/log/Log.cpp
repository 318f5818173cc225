#include "platform/log/Log.h"

#include "platform/log/LogFormat.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <syslog.h>
#include <systemd/sd-journal.h>

namespace kestrovane {

namespace {

std::mutex& logSinkMutex()
{
    static std::mutex mutex;
    return mutex;
}

LogSink& installedLogSink()
{
    static LogSink sink;
    return sink;
}

int syslogPriority(LogLevel level)
{
    switch (level) {
    case LogLevel::debug:
        return LOG_DEBUG;
    case LogLevel::info:
        return LOG_INFO;
    case LogLevel::notice:
        return LOG_NOTICE;
    case LogLevel::error:
        return LOG_ERR;
    case LogLevel::fault:
        return LOG_CRIT;
    }
    return LOG_NOTICE;
}

bool journalIsRunning()
{
    static const bool running = [] {
        struct stat status {};
        return ::stat("/run/systemd/journal/socket", &status) == 0 && S_ISSOCK(status.st_mode);
    }();
    return running;
}

bool debugLinesWanted()
{
    static const bool wanted = [] {
        const char* value = std::getenv("KESTROVANE_DEBUG_LOG");
        return value && *value && std::string_view(value) != "0";
    }();
    return wanted;
}

void writeToSystem(const LogRecord& record)
{
    if (journalIsRunning()) {
        const auto text = record.renderedText();
        sd_journal_send("MESSAGE=%s", text.c_str(), "PRIORITY=%i", syslogPriority(record.level),
            "SYSLOG_IDENTIFIER=kestrovane", "KESTROVANE_SUBSYSTEM=%s", record.subsystem.c_str(),
            "KESTROVANE_CATEGORY=%s", record.category.c_str(), nullptr);
        return;
    }
    if (record.level == LogLevel::debug && !debugLinesWanted())
        return;
    auto line = record.consoleLine() + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}

const char* logLevelName(LogLevel level)
{
    switch (level) {
    case LogLevel::debug:
        return "debug";
    case LogLevel::info:
        return "info";
    case LogLevel::notice:
        return "notice";
    case LogLevel::error:
        return "error";
    case LogLevel::fault:
        return "fault";
    }
    return "notice";
}

std::string LogRecord::renderedText() const
{
    std::string text = message;
    for (std::size_t index = filledFieldCount; index < fields.size(); ++index)
        text += " " + fields[index].first + "=" + fields[index].second;
    return text;
}

std::string LogRecord::consoleLine() const
{
    return "[" + subsystem + ":" + category + "] " + logLevelName(level) + ": " + renderedText();
}

Log::Log(std::string category, std::string subsystem)
    : m_subsystem(std::move(subsystem))
    , m_category(std::move(category))
{
}

void Log::debug(std::string_view message, std::initializer_list<LogField> fields) const { write(LogLevel::debug, message, fields); }
void Log::info(std::string_view message, std::initializer_list<LogField> fields) const { write(LogLevel::info, message, fields); }
void Log::notice(std::string_view message, std::initializer_list<LogField> fields) const { write(LogLevel::notice, message, fields); }
void Log::error(std::string_view message, std::initializer_list<LogField> fields) const { write(LogLevel::error, message, fields); }
void Log::fault(std::string_view message, std::initializer_list<LogField> fields) const { write(LogLevel::fault, message, fields); }

void Log::write(LogLevel level, std::string_view message, std::initializer_list<LogField> fields) const
{
    std::vector<LogField> values(fields);
    auto filled = fillLogFormat(message, values);
    LogRecord record { m_subsystem, m_category, level, std::move(filled.text), {}, filled.filledFieldCount };
    record.fields.reserve(values.size());
    for (auto& field : values)
        record.fields.emplace_back(std::move(field.name), field.isPrivate ? std::string(redactedLogValue) : std::move(field.value));

    std::lock_guard lock(logSinkMutex());
    if (installedLogSink())
        installedLogSink()(record);
    else
        writeToSystem(record);
}

ScopedLogCapture::ScopedLogCapture(LogSink sink)
{
    std::lock_guard lock(logSinkMutex());
    m_previous = std::exchange(installedLogSink(), std::move(sink));
}

ScopedLogCapture::~ScopedLogCapture()
{
    std::lock_guard lock(logSinkMutex());
    installedLogSink() = std::move(m_previous);
}

}
