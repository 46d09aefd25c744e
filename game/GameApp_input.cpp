// Input commands: the mouse's buffered events, the two key readers and the
// steering of player 0.
#include "game/GameApp.h"

#include "actors/GameState.h"
#include "actors/MazeWorld.h"
#include "actors/Player.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::uint8_t kDownBit = 0x80;

bool Held(const InputState& input, std::uint8_t code)
{
    return (input.keys[code] & kDownBit) != 0;
}

bool NewlyPressed(const InputState& input, std::uint8_t code)
{
    return (input.keys[code] & kDownBit) != 0 && (input.previousKeys[code] & kDownBit) == 0;
}

// A new frame of keys: the last frame's kept as the previous ones, the
// direction and escape commands cleared and the keyboard read. False when it
// cannot be read (no key down then; the keyboard is asked for again).
bool ReadKeyboard(IDirectInputDevice8A* keyboard, InputState& input)
{
    std::memcpy(input.previousKeys, input.keys, sizeof(input.keys));
    std::memset(input.keys, 0, sizeof(input.keys));
    input.vertical = 0;
    input.horizontal = 0;
    input.escape = 0;
    if (keyboard && FAILED(keyboard->GetDeviceState(sizeof(input.keys), input.keys))) {
        std::memset(input.keys, 0, sizeof(input.keys));
        keyboard->Acquire();
        return false;
    }
    return true;
}

// One axis of the pointer: moved by the event, held on the screen in full screen.
void MoveAxis(std::int32_t delta, bool windowed, std::int32_t limit, std::int32_t& position, std::int32_t& moved)
{
    moved = delta;
    position += delta;
    if (!windowed)
        position = std::clamp(position, 0, std::max(limit, 0));
}

}  // namespace

CPlayer* CMyD3DApplication::Player0() const
{
    return m_pMazeWorld ? m_pMazeWorld->Player(0) : nullptr;
}

CGameSession& CMyD3DApplication::Session()
{
    m_session.Bind(m_pMazeWorld, m_pGameState);
    return m_session;
}

int CMyD3DApplication::CurrentState() const
{
    return m_pGameState ? m_pGameState->m_state : kStateSplash;
}

void CMyD3DApplication::ReadMouseEvents()
{
    if (m_mouse.x < 0 || m_mouse.x > m_mouse.width || m_mouse.y < 0 || m_mouse.y > m_mouse.height) {
        ClearMouseButtons();
        return;
    }
    if (!m_pMouse)
        return;

    m_mouse.dx = 0;
    m_mouse.dy = 0;
    bool reacquired = false;
    // The buffer holds 32 records; the bound only guards against a device
    // that never runs dry.
    for (int reads = 0; reads < 4096; ++reads) {
        DIDEVICEOBJECTDATA record{};
        DWORD count = 1;
        const HRESULT hr = m_pMouse->GetDeviceData(sizeof(record), &record, &count, 0);
        if (hr == DIERR_INPUTLOST) {
            // One re-acquisition per lost input; a second loss ends the frame's reading.
            if (reacquired || FAILED(m_pMouse->Acquire()))
                return;
            reacquired = true;
            continue;
        }
        if (FAILED(hr) || count == 0)
            return;

        const bool down = (record.dwData & kDownBit) != 0;
        switch (record.dwOfs) {
        case DIMOFS_X:
            MoveAxis(static_cast<std::int32_t>(record.dwData), m_mouse.windowed != 0, m_mouse.width, m_mouse.x,
                     m_mouse.dx);
            break;
        case DIMOFS_Y:
            MoveAxis(static_cast<std::int32_t>(record.dwData), m_mouse.windowed != 0, m_mouse.height, m_mouse.y,
                     m_mouse.dy);
            break;
        case DIMOFS_BUTTON0:
        case DIMOFS_BUTTON1:
        case DIMOFS_BUTTON2: {
            const int b = static_cast<int>(record.dwOfs - DIMOFS_BUTTON0);
            if (m_mouse.continuous[b]) {
                m_mouse.click[b] = down ? 1 : 0;
            } else if (down) {
                if (m_mouse.held[b] == 0) {
                    m_mouse.click[b] = 1;
                    m_mouse.held[b] = 1;
                } else {
                    m_mouse.click[b] = 0;
                }
            } else {
                m_mouse.held[b] = 0;
            }
            break;
        }
        default:
            break;
        }
    }
}

void CMyD3DApplication::ReadGameKeys(InputState* input)
{
    const bool playing = CurrentState() == kStatePlaying;
    m_mouse.steered = 0;
    // Shots and jumps are commands of play only: a press in the frame that
    // ends the level must not fire on the screens after it.
    if (!playing) {
        input->shoot = 0;
        input->jump = 0;
    }
    if (!ReadKeyboard(m_pKeyboard, *input))
        return;

    const std::uint8_t* bindings = m_save.keyBindings;
    const bool left = Held(*input, bindings[kKeyLeft]);
    const bool right = Held(*input, bindings[kKeyRight]);
    const bool up = Held(*input, bindings[kKeyUp]);
    const bool down = Held(*input, bindings[kKeyDown]);
    if (left)
        input->horizontal = 1;
    if (right)
        input->horizontal = -1;
    if (up)
        input->vertical = 1;
    if (down)
        input->vertical = -1;

    if (playing) {
        input->shoot = NewlyPressed(*input, bindings[kKeyShoot]) ? 1 : 0;
        input->jump = NewlyPressed(*input, bindings[kKeyJump]) ? 1 : 0;
        if (Held(*input, DIK_F9)) {
            input->cameraMode += 1;
            if (input->cameraMode < 0)
                input->cameraMode = 1;
            if (input->cameraMode > 1)
                input->cameraMode = 0;
        }
    }

    input->enter = NewlyPressed(*input, DIK_RETURN) ? 1 : 0;
    input->escape = Held(*input, DIK_ESCAPE) ? 1 : 0;

    if (left || right || up || down)
        return;

    // Mouse steering: the cursor's side of the screen centre picks the heading.
    const int dx = m_mouse.x - m_mouse.centreX;
    const int dy = m_mouse.y - m_mouse.centreY;
    const CPlayer* player = Player0();
    if (playing && player && player->m_jumpState == kJumpLanded) {
        float heading = m_mouse.heading;
        if (std::abs(dx) > std::abs(dy))
            heading = dx < 0 ? 270.0f : 90.0f;
        else if (dy != 0)
            heading = dy < 0 ? 0.0f : 180.0f;
        if (heading != m_mouse.heading) {
            m_mouse.heading = heading;
            m_mouse.steered = 1;
        }
    }
    if (m_mouse.click[kMouseLeft]) {
        if (m_mouse.heading == 90.0f)
            input->horizontal = -1;
        else if (m_mouse.heading == 270.0f)
            input->horizontal = 1;
        else if (m_mouse.heading == 0.0f)
            input->vertical = 1;
        else if (m_mouse.heading == 180.0f)
            input->vertical = -1;
    }
    if (playing) {
        if (m_mouse.click[kMouseRight]) {
            input->jump = 1;
            m_mouse.click[kMouseRight] = 0;
        }
        if (m_mouse.click[kMouseMiddle]) {
            input->shoot = 1;
            m_mouse.click[kMouseMiddle] = 0;
        }
    }
}

void CMyD3DApplication::ReadMenuKeys(InputState* input)
{
    input->shoot = 0;
    input->jump = 0;
    if (!ReadKeyboard(m_pKeyboard, *input))
        return;
    // The key page reads the keys itself while it waits for a key to bind.
    if (m_waitingForKey)
        return;

    if (NewlyPressed(*input, DIK_LEFT))
        input->horizontal = 1;
    else if (NewlyPressed(*input, DIK_RIGHT))
        input->horizontal = -1;
    if (NewlyPressed(*input, DIK_UP))
        input->vertical = 1;
    else if (NewlyPressed(*input, DIK_DOWN))
        input->vertical = -1;
    input->enter = NewlyPressed(*input, DIK_RETURN) ? 1 : 0;
    input->escape = NewlyPressed(*input, DIK_ESCAPE) ? 1 : 0;
}

void CMyD3DApplication::SteerPlayer(float dt)
{
    if (!m_pGameState)
        return;
    if (m_input.escape)
        m_pGameState->SetState(kStatePause);

    // The heading commands in the order they override each other: the mouse,
    // then up and down, then right and left.
    SessionSteering steering;
    if (m_mouse.steered)
        steering.AddHeading(m_mouse.heading);
    if (m_input.vertical == 1)
        steering.AddHeading(0.0f);
    if (m_input.vertical == -1)
        steering.AddHeading(180.0f);
    if (m_input.horizontal == -1)
        steering.AddHeading(90.0f);
    if (m_input.horizontal == 1)
        steering.AddHeading(270.0f);
    steering.jump = m_input.jump != 0;
    steering.cameraMode = m_input.cameraMode;

    CGameSession& session = Session();
    const bool steered = session.Steer(dt, steering);
    // A refused camera change is forgotten.
    m_input.cameraMode = session.CameraMode();
    if (!steered)
        return;
    if (steering.headingCount > 0)
        m_viewAngles[1] = steering.headings[steering.headingCount - 1];
    for (float& angle : m_viewAngles) {
        if (angle < 0.0f)
            angle += 360.0f;
        else if (angle >= 360.0f)
            angle -= 360.0f;
    }
}
