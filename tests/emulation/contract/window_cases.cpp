// The window manager's contract: every emulating backend gives these results.
#include "platform/emulation/messages.h"
#include "platform/emulation/window_manager.h"
#include "tests/emulation/contract/contract.h"

namespace contract {
namespace {

using namespace plat;

// Checks the messages and results a window manager must give for classes, showing, painting,
// focus, activation, keys and closing. Most cases make a recording window, cause something, and
// compare the shared log with the exact list expected. The log grows until it is cleared, so an
// expected list covers everything since the last clear. Sends compares the whole list first and,
// on a difference, checks the sizes and then each pair, so the failure shows which entry differs.
bool Sends(const std::vector<Sent>& expected) {
    const bool same = Log() == expected;
    if (!same) {
        CHECK_IS(Log().size(), expected.size());
        for (size_t i = 0; i < Log().size() && i < expected.size(); ++i) {
            CHECK_IS(Log()[i].message, expected[i].message);
            CHECK_IS(Log()[i].wParam, expected[i].wParam);
        }
    }
    return same;
}

// A procedure that leaves the log alone, for the case that needs only a valid class.
LRESULT Quiet(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// Class names are the window manager's: without regard to case.
void ClassesAreFoundWithoutRegardToCase() {
    WNDCLASSA windowClass{};
    CHECK_IS(RegisterClassA(nullptr), 0);
    // The fields are filled in one at a time, so each refusal has one cause fewer until the
    // registration succeeds.
    CHECK_IS(RegisterClassA(&windowClass), 0);  // no name, no procedure
    windowClass.lpszClassName = "Some Class";
    CHECK_IS(RegisterClassA(&windowClass), 0);  // no procedure
    windowClass.lpfnWndProc = Quiet;
    // Class atoms lie from 0xC000 upwards, so this rules out both 0 and a plain success flag.
    CHECK_THAT(RegisterClassA(&windowClass) >= 0xC000);
    windowClass.lpszClassName = "SOME CLASS";
    CHECK_IS(RegisterClassA(&windowClass), 0);  // the same class
    CHECK_THAT(CreateWindowExA(0, "No Such Class", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr) == nullptr);
    CHECK_THAT(CreateWindowExA(0, nullptr, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr) == nullptr);
    // A third spelling, unlike either one given to RegisterClassA, still has to find the class.
    HWND window = CreateWindowExA(0, "some class", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    CHECK_THAT(window != nullptr);
    CHECK_THAT(emulation::WindowLive(window));
    CHECK_THAT(GetStockObject(WHITE_BRUSH) != nullptr);
    CHECK_THAT(GetStockObject(WHITE_BRUSH + 1) == nullptr);
}

void ShowingActivatesAndUpdateWindowPaints() {
    HWND window = MakeWindow();
    // ShowWindow returns whether the window was visible before, not whether the call worked: 0
    // here, 1 when it is shown again, and 1 for the first hide.
    CHECK_IS(ShowWindow(window, SW_SHOWNORMAL), 0);
    CHECK_THAT(emulation::ApplicationActive());
    CHECK_THAT(Sends({{WM_ACTIVATEAPP, 1}}));
    // UpdateWindow sends WM_PAINT straight to the procedure without the queue. The log was not
    // cleared, so the activation is still in front of it.
    CHECK_IS(UpdateWindow(window), 1);
    CHECK_THAT(Sends({{WM_ACTIVATEAPP, 1}, {WM_PAINT, 0}}));
    Log().clear();
    UpdateWindow(window);  // validated by DefWindowProcA
    CHECK_IS(ShowWindow(window, SW_SHOWNORMAL), 1);  // already shown and active: nothing sent
    Pump();
    CHECK_THAT(Sends({}));
    // Hiding the only window also deactivates the application; hiding it again changes nothing.
    CHECK_IS(ShowWindow(window, SW_HIDE), 1);
    CHECK_THAT(Sends({{WM_ACTIVATEAPP, 0}}));
    CHECK_THAT(!emulation::ApplicationActive());
    CHECK_IS(ShowWindow(window, SW_HIDE), 0);
    CHECK_IS(UpdateWindow(nullptr), 0);
}

// WM_PAINT comes while nothing else is queued, until BeginPaint validates.
void APaintedWindowIsNotPaintedAgain() {
    HWND window = MakeWindow();
    ShowWindow(window, SW_SHOWNORMAL);
    MSG message;
    CHECK_IS(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE), 1);
    CHECK_IS(message.message, WM_PAINT);
    // PM_REMOVE does not take WM_PAINT away: it stands for an area still to be painted and is not
    // a queued entry.
    CHECK_IS(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE), 1);  // still owed
    CHECK_IS(message.message, WM_PAINT);
    PAINTSTRUCT paint;
    CHECK_THAT(BeginPaint(window, &paint) != nullptr);
    // The area to paint must not be empty, or a program that paints only rcPaint would draw
    // nothing.
    CHECK_THAT(paint.rcPaint.right > paint.rcPaint.left && paint.rcPaint.bottom > paint.rcPaint.top);
    CHECK_IS(EndPaint(window, &paint), 1);
    // BeginPaint has validated the window, so no paint is owed and the queue is empty.
    CHECK_IS(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE), 0);
    CHECK_THAT(BeginPaint(window, nullptr) == nullptr);
    CHECK_THAT(BeginPaint(nullptr, &paint) == nullptr);
    CHECK_IS(EndPaint(window, nullptr), 0);
}

void FocusAndCursorReturnWhatWasThere() {
    HWND window = MakeWindow();
    CHECK_THAT(SetFocus(window) == nullptr);
    CHECK_THAT(SetFocus(window) == window);
    // The null result alone would look like "no focus before". The next call still gets window
    // back, which shows that the refused handle did not move the focus.
    CHECK_THAT(SetFocus(reinterpret_cast<HWND>(0x40)) == nullptr);  // not a window: refused
    CHECK_THAT(SetFocus(nullptr) == window);
    // Only the addresses matter: two distinct values to pass as cursor handles.
    static char arrow, hand;
    CHECK_THAT(SetCursor(&arrow) == nullptr);
    CHECK_THAT(SetCursor(&hand) == &arrow);
    CHECK_THAT(SetCursor(nullptr) == &hand);
    CHECK_THAT(SetCursor(nullptr) == nullptr);
}

// Activation from outside is sent: handled inside the next message call,
// never returned by the queue, and only when it changes.
void ActivationFromOutsideIsSentInsideTheNextCall() {
    HWND window = MakeWindow();
    ShowWindow(window, SW_SHOWNORMAL);
    Pump();
    Log().clear();
    // The result says whether the state changed, so repeating it gives false and adds no message.
    CHECK_THAT(emulation::NoteActivation(false));
    CHECK_THAT(!emulation::NoteActivation(false));
    // Nothing reaches the procedure until the program makes a message call.
    CHECK_THAT(Sends({}));
    CHECK_THAT(emulation::NoteActivation(true));
    MSG message;
    // The peek returns 0 because sent messages are not queue entries, yet both are delivered
    // during it, in order. Going inactive and back is not cancelled out.
    CHECK_IS(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE), 0);
    CHECK_THAT(Sends({{WM_ACTIVATEAPP, 0}, {WM_ACTIVATEAPP, 1}}));
}

// WaitMessage with nothing queued but a sent activation: the activation
// reaches the window procedure inside the wait, and the wait is over, so the
// program looks at its state again (SDL returned without handing it over;
// headless handed it over and went on waiting).
void WaitMessageHandsOverASentActivationAndReturns() {
    HWND window = MakeWindow();
    ShowWindow(window, SW_SHOWNORMAL);
    Pump();
    Log().clear();
    CHECK_THAT(emulation::NoteActivation(false));
    CHECK_IS(WaitMessage(), 1);
    CHECK_THAT(Sends({{WM_ACTIVATEAPP, 0}}));
    MSG message;
    CHECK_IS(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE), 0);  // nothing else came
    // A posted message ends the wait too, and stays queued.
    constexpr UINT WmUser = 0x0400;
    emulation::Post(window, WmUser, 7, 0);
    CHECK_IS(WaitMessage(), 1);
    CHECK_IS(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE), 1);
    CHECK_IS(message.message, WmUser);
}

// LoadIconA finds the executable's own icon, and nothing else (a missing
// resource is null, as on Windows; headless and the page gave an icon for
// any id).
void LoadIconFindsTheExecutablesIconOnly() {
    HINSTANCE module = GetModuleHandleA(nullptr);
    CHECK_THAT(LoadIconA(module, ResourceId(200)) != nullptr);
    CHECK_THAT(LoadIconA(module, ResourceId(999)) == nullptr);
    CHECK_THAT(LoadIconA(nullptr, ResourceId(200)) == nullptr);
    CHECK_THAT(LoadIconA(module, nullptr) == nullptr);
}

// Keys arrive as the keyboard driver reports them, in the input window.
void KeysBecomeTheDriversMessages() {
    HWND window = MakeWindow();
    ShowWindow(window, SW_SHOWNORMAL);
    SetFocus(window);
    Pump();
    CHECK_THAT(emulation::InputWindow() == window);
    // The scan code is the PC keyboard's on every backend (SDL's own
    // numbering and the page's 0 used to stand there).
    const struct {
        WPARAM key;
        bool down, alt, repeat;
        UINT message;
        LPARAM lParam;
    } rows[] = {
        {VK_ESCAPE, true, false, false, WM_KEYDOWN, 0x00010001},
        {VK_ESCAPE, true, false, true, WM_KEYDOWN, 0x40010001},
        {VK_ESCAPE, false, false, false, WM_KEYUP, static_cast<LPARAM>(0xC0010001u)},
        {VK_MENU, true, true, false, WM_SYSKEYDOWN, 0x20380001},
        {VK_F4, true, true, false, WM_SYSKEYDOWN, 0x203E0001},
        {0x79, true, false, false, WM_SYSKEYDOWN, 0x00440001},  // F10
        {VK_MENU, false, true, false, WM_SYSKEYUP, static_cast<LPARAM>(0xC0380001u)},
        {'A', true, false, false, WM_KEYDOWN, 0x001E0001},
        {'0', true, false, false, WM_KEYDOWN, 0x000B0001},
        {VK_SPACE, true, false, false, WM_KEYDOWN, 0x00390001},
        {0x0D, true, false, false, WM_KEYDOWN, 0x001C0001},  // Return
        {0x7B, true, false, false, WM_KEYDOWN, 0x00580001},  // F12
        {0xE5, true, false, false, WM_KEYDOWN, 0x00000001},  // no key of the PC's: no scan code
    };
    for (const auto& row : rows) {
        emulation::PostKey(window, row.key, row.down, row.alt, row.repeat);
        MSG message;
        CHECK_IS(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE), 1);
        CHECK_THAT(message.hwnd == window);
        CHECK_IS(message.message, row.message);
        CHECK_IS(message.wParam, row.key);
        CHECK_IS(message.lParam, row.lParam);
    }
    // A key that types puts its character next.
    emulation::PostKey(window, VK_SPACE, true, false, false);
    MSG message;
    CHECK_IS(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE), 1);
    TranslateMessage(&message);
    CHECK_IS(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE), 1);
    CHECK_IS(message.message, WM_CHAR);
    CHECK_IS(message.wParam, ' ');
}

// Alt-F4 and the close box end in WM_DESTROY through the default procedure.
void AltF4AndTheCloseBoxDestroyTheWindow() {
    for (int way = 0; way < 2; ++way) {
        Fresh();
        HWND window = MakeWindow();
        ShowWindow(window, SW_SHOWNORMAL);
        Pump();
        Log().clear();
        if (way == 0) {
            emulation::PostKey(window, VK_MENU, true, true, false);
            emulation::PostKey(window, VK_F4, true, true, false);
        } else {
            emulation::PostInput(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        Pump();
        std::vector<Sent> chain;
        for (const Sent& sent : Log()) {
            if (sent.message == WM_SYSCOMMAND || sent.message == WM_CLOSE || sent.message == WM_DESTROY) {
                chain.push_back(sent);
            }
        }
        CHECK_THAT(chain == (std::vector<Sent>{{WM_SYSCOMMAND, SC_CLOSE}, {WM_CLOSE, 0}, {WM_DESTROY, 0}}));
        CHECK_THAT(!emulation::WindowLive(window));
        CHECK_IS(ShowWindow(window, SW_SHOWNORMAL), 0);  // the window is gone
        CHECK_THAT(emulation::InputWindow() == nullptr);
    }
}

void F4WithoutAltAndKeyMenuDoNotClose() {
    HWND window = MakeWindow();
    // lParam is 0, so the Alt bit, bit 29, is clear. The default procedure is called directly,
    // which leaves the log empty unless it sends something on.
    DefWindowProcA(window, WM_SYSKEYDOWN, VK_F4, 0);
    DefWindowProcA(window, WM_SYSCOMMAND, SC_KEYMENU, 0);
    Pump();
    CHECK_THAT(Sends({}));
    CHECK_THAT(emulation::WindowLive(window));
}

}  // namespace

const Case WindowCases[] = {
    {"window: classes are found without regard to case", ClassesAreFoundWithoutRegardToCase},
    {"window: showing activates and UpdateWindow paints", ShowingActivatesAndUpdateWindowPaints},
    {"window: a painted window is not painted again", APaintedWindowIsNotPaintedAgain},
    {"window: focus and cursor return what was there", FocusAndCursorReturnWhatWasThere},
    {"window: activation from outside is sent inside the next call", ActivationFromOutsideIsSentInsideTheNextCall},
    {"window: keys become the driver's messages", KeysBecomeTheDriversMessages},
    {"window: WaitMessage hands over a sent activation and returns", WaitMessageHandsOverASentActivationAndReturns},
    {"window: LoadIconA finds the executable's icon only", LoadIconFindsTheExecutablesIconOnly},
    {"window: Alt-F4 and the close box destroy the window", AltF4AndTheCloseBoxDestroyTheWindow},
    {"window: F4 without Alt and the key menu do not close", F4WithoutAltAndKeyMenuDoNotClose},
};
const size_t WindowCaseCount = sizeof WindowCases / sizeof WindowCases[0];

}  // namespace contract
