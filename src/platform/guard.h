#pragma once

// Qt does not carry exceptions through its signal emission or event delivery
// (an exception that leaves a slot or an event handler Qt called is undefined
// behaviour): the net under every event handler. Whatever a handler throws is
// caught in the handler's own frame and handed to the error reporter, so that
// no error ever travels through Qt.

#include <exception>
#include <utility>

// What the application does with an error that escaped a handler.
using TErrorReporter = void (*)(const std::exception_ptr &error);

// Sets who hears of escaped errors; until one is set they go to stderr.
void SetErrorReporter(TErrorReporter reporter) noexcept;

// Hands an error that escaped a handler to the reporter; never throws.
void HandleException(const std::exception_ptr &error) noexcept;

// Writes an error's message to stderr, for when no box can show it.
void ReportOnStderr(const std::exception_ptr &error) noexcept;

// Runs one event handler; an error that escapes it goes to HandleException.
template <class Handler>
void Guarded(Handler &&handler) noexcept
{
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        HandleException(std::current_exception());
    }
}

// Calls an event's handler, where one is set, inside the guard.
template <class Event, class... Args>
void CallHandler(const Event &event, Args &&...args) noexcept
{
    if (event)
        Guarded([&] { event(std::forward<Args>(args)...); });
}
