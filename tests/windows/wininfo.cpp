// What Windows itself tells of the windows on its desktop, for the end-to-end
// tests: inside Wine's virtual desktop a Windows window is no X window, so the
// tests ask Windows. One JSON object on stdout, in UTF-8:
//
//   wininfo windows      the visible top-level windows, each with its
//                        process's file name, title, class, rectangle, the
//                        frame DWM says it draws (null where it does not
//                        answer) and the client area on the screen; the
//                        foreground window; for a system dialog (#32770) its
//                        text, whether it shows the stop icon and its buttons
//   wininfo uia HWND     the window's UI Automation elements: control type,
//                        name, place on the screen, keyboard focus, automation
//                        id, help text and full description
//   wininfo opened SECS  UI Automation's window-opened events, as they come,
//                        for SECS seconds at most: first a line {"ready":true}
//                        once the handler listens, then one line for each
//                        event with the window's handle, name and whether UI
//                        Automation takes it for a dialog
//   wininfo texts HWND   the window's visible child windows, all the way down,
//                        each with its class, text, rectangle and whether it
//                        is checked: the pages of a setup wizard
//
// Qt's widgets are painted by Qt, not by Win32 controls: their texts and the
// focus are read from Qt's UI Automation bridge. Exit status 0 on an answer,
// 1 when Windows gave none, 2 on a wrong command line.

#include <initguid.h>

#include <windows.h>

#include <dwmapi.h>
#include <fcntl.h>
#include <io.h>
#include <objbase.h>
#include <oleauto.h>
#include <uiautomation.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

std::string utf8(const wchar_t *text, int length)
{
    if (length <= 0)
        return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(size_t(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
    return out;
}

// A JSON string of a UTF-16 text.
std::string quoted(const wchar_t *text, int length)
{
    std::string out = "\"";
    for (char c : utf8(text, length)) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

std::string quoted(const std::wstring &text)
{
    return quoted(text.data(), int(text.size()));
}

std::string quoted(BSTR text)
{
    return text ? quoted(text, int(::SysStringLen(text))) : "null";
}

std::string rect(const RECT &r)
{
    return "[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + "]";
}

std::string handle(HWND hwnd)
{
    char text[32];
    std::snprintf(text, sizeof text, "\"0x%llx\"",
                  static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(hwnd)));
    return text;
}

std::wstring windowText(HWND hwnd)
{
    std::wstring text(size_t(::GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(size_t(::GetWindowTextW(hwnd, text.data(), int(text.size()))));
    return text;
}

std::wstring className(HWND hwnd)
{
    wchar_t name[256];
    return std::wstring(name, size_t(::GetClassNameW(hwnd, name, 256)));
}

std::wstring processFile(DWORD pid)
{
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return {};
    wchar_t path[MAX_PATH];
    DWORD length = MAX_PATH;
    std::wstring name;
    if (::QueryFullProcessImageNameW(process, 0, path, &length)) {
        name.assign(path, length);
        name = name.substr(name.find_last_of(L"\\/") + 1);
    }
    ::CloseHandle(process);
    return name;
}

// A 32-bit picture of size by size pixels, drawn by paint into a memory DC.
template <class Paint>
std::vector<DWORD> pixels(int size, Paint paint)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size;
    info.bmiHeader.biHeight = -size;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HDC dc = ::CreateCompatibleDC(nullptr);
    HBITMAP bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::vector<DWORD> out;
    if (bitmap) {
        HGDIOBJ old = ::SelectObject(dc, bitmap);
        if (paint(dc)) {
            ::GdiFlush();
            const auto *at = static_cast<const DWORD *>(bits);
            out.assign(at, at + size * size);
        }
        ::SelectObject(dc, old);
        ::DeleteObject(bitmap);
    }
    ::DeleteDC(dc);
    return out;
}

// Whether the icon control shows the system's stop icon. Another process's
// icon handle cannot be drawn here, so what the control shows on the screen
// is compared with IDI_HAND drawn here on the control's own background.
bool showsStopIcon(HWND control)
{
    RECT box;
    if (!::GetWindowRect(control, &box) || box.right - box.left != box.bottom - box.top)
        return false;
    const int size = int(box.right - box.left);
    HDC screen = ::GetDC(nullptr);
    const std::vector<DWORD> shown = pixels(size, [&](HDC dc) {
        return ::BitBlt(dc, 0, 0, size, size, screen, box.left, box.top, SRCCOPY) != 0;
    });
    ::ReleaseDC(nullptr, screen);
    if (shown.empty())
        return false;
    const DWORD background = shown.front();
    const std::vector<DWORD> hand = pixels(size, [&](HDC dc) {
        HBRUSH brush = ::CreateSolidBrush(
            RGB((background >> 16) & 0xFF, (background >> 8) & 0xFF, background & 0xFF));
        const RECT all = {0, 0, size, size};
        ::FillRect(dc, &all, brush);
        ::DeleteObject(brush);
        return ::DrawIconEx(dc, 0, 0, ::LoadIconW(nullptr, IDI_HAND), size, size, 0, nullptr,
                            DI_NORMAL) != 0;
    });
    auto opaque = [](std::vector<DWORD> p) {
        for (DWORD &pixel : p)
            pixel &= 0xFFFFFF;
        return p;
    };
    return opaque(shown) == opaque(hand);
}

// The text, icon and buttons of a box that MessageBoxW made: its text stands
// in the static control 0xFFFF.
std::string dialogParts(HWND dialog)
{
    std::string out;
    wchar_t text[4096];
    if (::GetDlgItem(dialog, 0xFFFF)) {
        const UINT length = ::GetDlgItemTextW(dialog, 0xFFFF, text, 4096);
        out += ",\"text\":" + quoted(text, int(length));
    }
    // The icon is a static control of the icon kind (Windows gives it the id
    // 20, Wine stc1).
    bool stop = false;
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (className(child) == L"Static" && ::IsWindowVisible(child) &&
            (::GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
            stop = stop || showsStopIcon(child);
    }
    out += std::string(",\"stop_icon\":") + (stop ? "true" : "false");
    out += ",\"buttons\":[";
    bool first = true;
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (className(child) != L"Button" || !::IsWindowVisible(child))
            continue;
        out += (first ? "" : ",") + quoted(windowText(child));
        first = false;
    }
    return out + "]";
}

BOOL CALLBACK addWindow(HWND hwnd, LPARAM list)
{
    if (::IsWindowVisible(hwnd))
        reinterpret_cast<std::vector<HWND> *>(list)->push_back(hwnd);
    return TRUE;
}

int listWindows()
{
    std::vector<HWND> windows;
    ::EnumWindows(addWindow, reinterpret_cast<LPARAM>(&windows));
    std::string out = "{\"foreground\":" + handle(::GetForegroundWindow()) + ",\"windows\":[";
    bool first = true;
    for (HWND hwnd : windows) {
        DWORD pid = 0;
        ::GetWindowThreadProcessId(hwnd, &pid);
        RECT outer = {}, visible = {}, client = {};
        ::GetWindowRect(hwnd, &outer);
        const bool framed = SUCCEEDED(
            ::DwmGetWindowAttribute(hwnd, DWMWA_EXTENDED_FRAME_BOUNDS, &visible, sizeof visible));
        ::GetClientRect(hwnd, &client);
        POINT corner = {0, 0};
        ::ClientToScreen(hwnd, &corner);
        ::OffsetRect(&client, corner.x, corner.y);
        const std::wstring kind = className(hwnd);
        out += std::string(first ? "" : ",") + "{\"hwnd\":" + handle(hwnd) +
               ",\"pid\":" + std::to_string(pid) + ",\"exe\":" + quoted(processFile(pid)) +
               ",\"title\":" + quoted(windowText(hwnd)) + ",\"class\":" + quoted(kind) +
               ",\"owner\":" + handle(::GetWindow(hwnd, GW_OWNER)) + ",\"rect\":" + rect(outer) +
               ",\"frame\":" + (framed ? rect(visible) : "null") + ",\"client\":" + rect(client) +
               ",\"enabled\":" + (::IsWindowEnabled(hwnd) ? "true" : "false");
        if (kind == L"#32770")
            out += dialogParts(hwnd);
        out += "}";
        first = false;
    }
    std::fputs((out + "]}\n").c_str(), stdout);
    return 0;
}

// -- UI Automation ------------------------------------------------------------

template <class T>
struct Com
{
    T *p = nullptr;
    Com() = default;
    Com(const Com &) = delete;
    Com &operator=(const Com &) = delete;
    ~Com()
    {
        if (p)
            p->Release();
    }
    T *operator->() const { return p; }
    T **out() { return &p; }
};

struct Text
{
    BSTR b = nullptr;
    Text() = default;
    Text(const Text &) = delete;
    Text &operator=(const Text &) = delete;
    ~Text() { ::SysFreeString(b); }
};

// Wine's UI Automation answers an element's name, control type and place,
// and its keyboard focus only through the generic property call; a field's
// value (ValueValue, the value and text patterns) it does not give at all.
std::string describe(IUIAutomationElement *element)
{
    Text name;
    CONTROLTYPEID type = 0;
    RECT box = {};
    element->get_CurrentName(&name.b);
    element->get_CurrentControlType(&type);
    element->get_CurrentBoundingRectangle(&box);
    VARIANT focus;
    ::VariantInit(&focus);
    const bool focused = SUCCEEDED(element->GetCurrentPropertyValueEx(
                             UIA_HasKeyboardFocusPropertyId, TRUE, &focus)) &&
                         focus.vt == VT_BOOL && focus.boolVal == VARIANT_TRUE;
    ::VariantClear(&focus);
    // A text property, or "" where there is none.
    auto text = [element](PROPERTYID property) {
        VARIANT value;
        ::VariantInit(&value);
        std::wstring out;
        if (SUCCEEDED(element->GetCurrentPropertyValueEx(property, TRUE, &value)) &&
            value.vt == VT_BSTR && value.bstrVal)
            out.assign(value.bstrVal, ::SysStringLen(value.bstrVal));
        ::VariantClear(&value);
        return out;
    };
    return "{\"type\":" + std::to_string(type) + ",\"name\":" + quoted(name.b) +
           ",\"rect\":" + rect(box) + ",\"focused\":" + (focused ? "true" : "false") +
           ",\"id\":" + quoted(text(UIA_AutomationIdPropertyId)) +
           ",\"help\":" + quoted(text(UIA_HelpTextPropertyId)) +
           ",\"description\":" + quoted(text(UIA_FullDescriptionPropertyId)) + "}";
}

// The elements of a window in the order of UI Automation's search of its
// subtree (Wine has no tree walker), the window itself first.
int automation(const wchar_t *window)
{
    if (FAILED(::CoInitializeEx(nullptr, COINIT_MULTITHREADED)))
        return 1;
    Com<IUIAutomation> uia;
    const HRESULT made =
        ::CoCreateInstance(CLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER,
                           __uuidof(IUIAutomation), reinterpret_cast<void **>(uia.out()));
    if (FAILED(made) || !uia.p) {
        std::fprintf(stderr, "wininfo: no UI Automation (0x%08lx)\n", static_cast<long>(made));
        return 1;
    }
    const auto hwnd = reinterpret_cast<HWND>(std::wcstoull(window, nullptr, 0));
    Com<IUIAutomationElement> root;
    Com<IUIAutomationCondition> all;
    Com<IUIAutomationElementArray> found;
    if (FAILED(uia->ElementFromHandle(hwnd, root.out())) || !root.p ||
        FAILED(uia->CreateTrueCondition(all.out())) ||
        FAILED(root->FindAll(TreeScope_Subtree, all.p, found.out())) || !found.p) {
        std::fprintf(stderr, "wininfo: no UI Automation tree for window %ls\n", window);
        return 1;
    }
    int count = 0;
    found->get_Length(&count);
    std::string out;
    for (int i = 0; i < count; ++i) {
        Com<IUIAutomationElement> element;
        if (SUCCEEDED(found->GetElement(i, element.out())) && element.p)
            out += (out.empty() ? "" : ",") + describe(element.p);
    }
    std::fputs(("{\"elements\":[" + out + "]}\n").c_str(), stdout);
    return 0;
}

// Writes a line for each window that UI Automation says has opened.
class TOpenedHandler : public IUIAutomationEventHandler
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void **out) override
    {
        if (id == __uuidof(IUnknown) || id == __uuidof(IUIAutomationEventHandler)) {
            *out = static_cast<IUIAutomationEventHandler *>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++FCount; }
    ULONG STDMETHODCALLTYPE Release() override { return --FCount; }

    HRESULT STDMETHODCALLTYPE HandleAutomationEvent(IUIAutomationElement *sender, EVENTID) override
    {
        Text name;
        sender->get_CurrentName(&name.b);
        UIA_HWND hwnd = nullptr;
        sender->get_CurrentNativeWindowHandle(&hwnd);
        VARIANT dialog;
        ::VariantInit(&dialog);
        const bool isDialog =
            SUCCEEDED(sender->GetCurrentPropertyValueEx(UIA_IsDialogPropertyId, TRUE, &dialog)) &&
            dialog.vt == VT_BOOL && dialog.boolVal == VARIANT_TRUE;
        ::VariantClear(&dialog);
        std::fputs(("{\"hwnd\":" + handle(static_cast<HWND>(hwnd)) + ",\"name\":" + quoted(name.b) +
                    ",\"dialog\":" + (isDialog ? "true" : "false") + "}\n")
                       .c_str(),
                   stdout);
        std::fflush(stdout);
        return S_OK;
    }

private:
    ULONG FCount = 1;
};

int opened(const wchar_t *seconds)
{
    if (FAILED(::CoInitializeEx(nullptr, COINIT_MULTITHREADED)))
        return 1;
    Com<IUIAutomation> uia;
    Com<IUIAutomationElement> desktop;
    if (FAILED(::CoCreateInstance(CLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER,
                                  __uuidof(IUIAutomation), reinterpret_cast<void **>(uia.out()))) ||
        !uia.p || FAILED(uia->GetRootElement(desktop.out())) || !desktop.p)
        return 1;
    TOpenedHandler handler;
    if (FAILED(uia->AddAutomationEventHandler(UIA_Window_WindowOpenedEventId, desktop.p,
                                              TreeScope_Subtree, nullptr, &handler))) {
        std::fputs("wininfo: no window-opened events from UI Automation\n", stderr);
        return 1;
    }
    std::fputs("{\"ready\":true}\n", stdout);
    std::fflush(stdout);
    ::Sleep(DWORD(std::wcstoul(seconds, nullptr, 10)) * 1000);
    uia->RemoveAllEventHandlers();
    return 0;
}

// A control's own text, asked of the control: GetWindowText gives another
// process's edit field only the text it was made with.
std::wstring controlText(HWND hwnd)
{
    DWORD_PTR length = 0;
    if (!::SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length))
        return windowText(hwnd);
    std::wstring text(size_t(length) + 1, L'\0');
    DWORD_PTR copied = 0;
    ::SendMessageTimeoutW(hwnd, WM_GETTEXT, WPARAM(text.size()),
                          reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG, 5000, &copied);
    text.resize(size_t(copied));
    return text;
}

BOOL CALLBACK addText(HWND child, LPARAM list)
{
    if (::IsWindowVisible(child)) {
        const bool checked = ::SendMessageW(child, BM_GETCHECK, 0, 0) == BST_CHECKED;
        RECT box = {};
        ::GetWindowRect(child, &box);
        auto &out = *reinterpret_cast<std::string *>(list);
        out += std::string(out.empty() ? "" : ",") + "{\"class\":" + quoted(className(child)) +
               ",\"text\":" + quoted(controlText(child)) + ",\"rect\":" + rect(box) +
               ",\"checked\":" + (checked ? "true" : "false") + "}";
    }
    return TRUE;
}

int texts(const wchar_t *window)
{
    const auto hwnd = reinterpret_cast<HWND>(std::wcstoull(window, nullptr, 0));
    if (!::IsWindow(hwnd))
        return 1;
    std::string out;
    ::EnumChildWindows(hwnd, addText, reinterpret_cast<LPARAM>(&out));
    std::fputs(("{\"children\":[" + out + "]}\n").c_str(), stdout);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    _setmode(_fileno(stdout), _O_BINARY);
    if (argc == 2 && std::wcscmp(argv[1], L"windows") == 0)
        return listWindows();
    if (argc == 3 && std::wcscmp(argv[1], L"uia") == 0)
        return automation(argv[2]);
    if (argc == 3 && std::wcscmp(argv[1], L"texts") == 0)
        return texts(argv[2]);
    if (argc == 3 && std::wcscmp(argv[1], L"opened") == 0)
        return opened(argv[2]);
    std::fputs("usage: wininfo windows | uia HWND | texts HWND | opened SECONDS\n", stderr);
    return 2;
}
