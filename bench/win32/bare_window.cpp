// The baseline of the Windows start-up comparison (bench/startup_wine.py): a bare Win32 window of the main
// window's size with 22 standard controls of the kinds the main window has (labels, panels, buttons, check
// boxes, a multi-line edit box with scroll bars), created and shown as the program is, nothing else.
#include <windows.h>

namespace {

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

struct Control {
    const wchar_t* className;
    DWORD style;
    const wchar_t* text;
};

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = L"Bare22";
    RegisterClassExW(&windowClass);
    // The main window's size at 96 px/in (794 x 316 layout pixels).
    HWND window = CreateWindowExW(0, L"Bare22", L"Bare22", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                                  CW_USEDEFAULT, CW_USEDEFAULT, 635, 253, nullptr, nullptr, instance, nullptr);
    const Control kinds[] = {
        {L"STATIC", SS_LEFT, L"Label"},
        {L"STATIC", SS_ETCHEDFRAME, L""},
        {L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, L"Button"},
        {L"BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, L"Check box"},
        {L"EDIT", ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_HSCROLL | WS_BORDER, L"Line"},
    };
    // 8 labels and 2 lines of text, 3 panels, 6 buttons, 2 check boxes, 1 edit box: 22 controls.
    const int kindOf[22] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 4};
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    for (int i = 0; i < 22; ++i) {
        const Control& c = kinds[kindOf[i]];
        HWND control = CreateWindowExW(0, c.className, c.text, WS_CHILD | WS_VISIBLE | c.style, 8 + (i % 4) * 150,
                                       8 + (i / 4) * 36, 140, 28, window, reinterpret_cast<HMENU>(INT_PTR(100 + i)),
                                       instance, nullptr);
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    ShowWindow(window, show);
    UpdateWindow(window);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!IsDialogMessageW(window, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return 0;
}
