// StrToInt against the plain reading of its rules in reference.h: both accept
// the same texts with the same values and refuse the same texts, the library
// with exactly the refusal message.

#include "fuzzinput.h"
#include "reference.h"

#include "platform/sysutils.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = fuzzinput::decode(data, size);
    const std::optional<std::int32_t> expected = reference::StrToInt(text);

    std::optional<int> value;
    std::optional<QString> message;
    try {
        value = StrToInt(text);
    } catch (const EConvertError &e) {
        message = e.Message();
    }

    if (expected) {
        if (!value)
            fuzzinput::fail("StrToInt refused a text the rules accept",
                            fuzzinput::describe(text) + "\nmessage: " + message->toUtf8());
        if (*value != *expected)
            fuzzinput::fail("StrToInt gave another value",
                            fuzzinput::describe(text) + "\ngot " + QByteArray::number(*value) +
                                ", expected " + QByteArray::number(*expected));
        // The decimal text of the value reads back as the same value.
        const QString written = IntToStr(*value);
        if (written.toStdString() != std::to_string(*value) || StrToInt(written) != *value)
            fuzzinput::fail("IntToStr does not read back", fuzzinput::describe(written));
    } else {
        if (value)
            fuzzinput::fail("StrToInt accepted a text the rules refuse",
                            fuzzinput::describe(text) + "\ngot " + QByteArray::number(*value));
        if (*message != reference::NotAnInteger(text))
            fuzzinput::fail("StrToInt refused with another message",
                            fuzzinput::describe(text) +
                                "\nmessage: " + fuzzinput::describe(*message));
    }
    return 0;
}
