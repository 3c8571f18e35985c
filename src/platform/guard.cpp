#include "guard.h"

#include <cstdio>

namespace {

TErrorReporter Reporter = nullptr;

} // namespace

void SetErrorReporter(TErrorReporter reporter) noexcept
{
    Reporter = reporter;
}

void ReportOnStderr(const std::exception_ptr &error) noexcept
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Error: %s\n", e.what());
    } catch (...) {
        std::fputs("Error: unknown error\n", stderr);
    }
}

void HandleException(const std::exception_ptr &error) noexcept
{
    if (!Reporter) {
        ReportOnStderr(error);
        return;
    }
    try {
        Reporter(error);
    } catch (...) {
        std::fputs("An error occurred while reporting an error\n", stderr);
    }
}
