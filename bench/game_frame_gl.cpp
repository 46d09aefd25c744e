// One frame of a game level through the OpenGL Direct3D device on the
// software rasteriser: the game's update and its draws (level mesh, items,
// characters, effects) at 640 x 480, Present and glFinish. The anchor is the
// same frame's GL calls replayed directly: this program puts itself between
// the device and the GL library, records every GL call of one settled frame
// with copies of the memory they read (client arrays, uploads, matrices),
// and then issues exactly those calls again, with nothing of the device or
// the game in between. The device draws the recorded frame again (the game
// stands still after it); the update is timed on a game of its own. Prints
// the frame time (update + device draws) and the ratio frame / direct.
// llvmpipe's threads make the times follow the machine's load: with
// LP_NUM_THREADS=1 the reading is steadier.
//
// The level is the game's own level 1 from the build's data folder, with its
// textures and lightmaps (characters are the simulation's stand-in boxes);
// without it, the tests' full text maze (every monster kind, items, shooters
// and a turret).
#define GL_GLEXT_PROTOTYPES 1
#include "BenchSupport.h"
#include "GlBenchWindow.h"
#include "support/GameSimulation.h"
#include "support/KeepGlLoaded.h"
#include "media/MediaGlobals.h"
#include "media/TextureManager.h"

#include <filesystem>
#include <unistd.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

// ---- the GL recorder ----

namespace glrec {

using Call = std::function<void()>;
using Bytes = std::shared_ptr<std::vector<char>>;

std::vector<Call>* g_list = nullptr;  // recording while set
int g_unreplayed = 0;                 // calls seen while recording that the replay leaves out

template <class F>
F Real(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

Bytes Copy(const void* data, std::size_t size)
{
    auto bytes = std::make_shared<std::vector<char>>(size);
    if (data && size)
        std::memcpy(bytes->data(), data, size);
    return bytes;
}

// What the recorder follows of the GL state: buffer bindings and the client
// arrays that read from program memory (copied at each draw).
enum ArrayKind { kVertex, kNormal, kColor, kSecondary, kTexCoord };
constexpr int kUnits = 8;
struct ClientArray {
    bool enabled = false;
    bool client = false;
    GLint size = 0;
    GLenum type = 0;
    GLsizei stride = 0;
    const void* pointer = nullptr;
};
struct State {
    GLuint arrayBuffer = 0;
    GLuint elementBuffer = 0;
    int clientUnit = 0;
    ClientArray arrays[4];
    ClientArray texCoords[kUnits];
    GLenum mapTarget = 0;
    GLintptr mapOffset = 0;
    GLsizeiptr mapLength = 0;
    GLbitfield mapAccess = 0;
    void* mapped = nullptr;
} g_state;

ClientArray* ArrayOf(GLenum cap)
{
    switch (cap) {
    case GL_VERTEX_ARRAY: return &g_state.arrays[kVertex];
    case GL_NORMAL_ARRAY: return &g_state.arrays[kNormal];
    case GL_COLOR_ARRAY: return &g_state.arrays[kColor];
    case GL_SECONDARY_COLOR_ARRAY: return &g_state.arrays[kSecondary];
    case GL_TEXTURE_COORD_ARRAY: return &g_state.texCoords[g_state.clientUnit % kUnits];
    default: return nullptr;
    }
}

std::size_t TypeBytes(GLenum type)
{
    switch (type) {
    case GL_UNSIGNED_BYTE: case GL_BYTE: return 1;
    case GL_UNSIGNED_SHORT: case GL_SHORT: return 2;
    case GL_DOUBLE: return 8;
    default: return 4;
    }
}

// Values a pointer parameter of the *fv calls holds for `pname`.
std::size_t ParamCount(GLenum pname)
{
    switch (pname) {
    case GL_AMBIENT: case GL_DIFFUSE: case GL_SPECULAR: case GL_POSITION: case GL_EMISSION:
    case GL_AMBIENT_AND_DIFFUSE: case GL_LIGHT_MODEL_AMBIENT: case GL_FOG_COLOR: case GL_TEXTURE_ENV_COLOR:
    case GL_TEXTURE_BORDER_COLOR: case GL_OBJECT_PLANE: case GL_EYE_PLANE:
        return 4;
    case GL_SPOT_DIRECTION:
        return 3;
    default:
        return 1;
    }
}

void Record(Call call)
{
    if (g_list)
        g_list->push_back(std::move(call));
}

using PointerFn = void (*)(GLint, GLenum, GLsizei, const void*);
using NormalPointerFn = void (*)(GLenum, GLsizei, const void*);

// The client arrays a draw reads, copied from vertex 0 to `last`, set again
// on the copies before the draw.
void RecordClientArrays(GLuint last)
{
    if (!g_list)
        return;
    static const auto bind = Real<void (*)(GLenum, GLuint)>("glBindBuffer");
    static const auto clientUnit = Real<void (*)(GLenum)>("glClientActiveTexture");
    static const PointerFn setters[4] = {Real<PointerFn>("glVertexPointer"), nullptr,
                                         Real<PointerFn>("glColorPointer"), Real<PointerFn>("glSecondaryColorPointer")};
    static const auto normal = Real<NormalPointerFn>("glNormalPointer");
    static const auto texCoord = Real<PointerFn>("glTexCoordPointer");
    const GLuint restore = g_state.arrayBuffer;
    const int restoreUnit = g_state.clientUnit;
    auto copyOf = [last](const ClientArray& a) {
        const std::size_t components = a.size == GL_BGRA ? 4 : static_cast<std::size_t>(a.size);
        const std::size_t element = components * TypeBytes(a.type);
        const std::size_t stride = a.stride ? static_cast<std::size_t>(a.stride) : element;
        return Copy(a.pointer, static_cast<std::size_t>(last) * stride + element);
    };
    for (int k = 0; k < 4; ++k) {
        const ClientArray& a = g_state.arrays[k];
        if (!a.enabled || !a.client)
            continue;
        const Bytes bytes = copyOf(a);
        const ClientArray array = a;
        g_list->push_back([=] {
            bind(GL_ARRAY_BUFFER, 0);
            if (k == kNormal)
                normal(array.type, array.stride, bytes->data());
            else
                setters[k](array.size, array.type, array.stride, bytes->data());
            bind(GL_ARRAY_BUFFER, restore);
        });
    }
    for (int u = 0; u < kUnits; ++u) {
        const ClientArray& a = g_state.texCoords[u];
        if (!a.enabled || !a.client)
            continue;
        const Bytes bytes = copyOf(a);
        const ClientArray array = a;
        g_list->push_back([=] {
            bind(GL_ARRAY_BUFFER, 0);
            clientUnit(static_cast<GLenum>(GL_TEXTURE0 + u));
            texCoord(array.size, array.type, array.stride, bytes->data());
            clientUnit(static_cast<GLenum>(GL_TEXTURE0 + restoreUnit));
            bind(GL_ARRAY_BUFFER, restore);
        });
    }
}

}  // namespace glrec

// Calls whose arguments are all values.
#define GL_PASS(name, params, args)                                                       \
    extern "C" void name params                                                           \
    {                                                                                     \
        static const auto real = glrec::Real<void(*) params>(#name);                      \
        glrec::Record([=] { real args; });                                                \
        real args;                                                                        \
    }
GL_PASS(glActiveTexture, (GLenum texture), (texture))
GL_PASS(glAlphaFunc, (GLenum func, GLclampf ref), (func, ref))
GL_PASS(glBindTexture, (GLenum target, GLuint texture), (target, texture))
GL_PASS(glBlendEquation, (GLenum mode), (mode))
GL_PASS(glBlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor))
GL_PASS(glClear, (GLbitfield mask), (mask))
GL_PASS(glClearColor, (GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha), (red, green, blue, alpha))
GL_PASS(glClearDepth, (GLclampd depth), (depth))
GL_PASS(glClearStencil, (GLint s), (s))
GL_PASS(glColorMask, (GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha), (red, green, blue, alpha))
GL_PASS(glColorMaterial, (GLenum face, GLenum mode), (face, mode))
GL_PASS(glCullFace, (GLenum mode), (mode))
GL_PASS(glDepthFunc, (GLenum func), (func))
GL_PASS(glDepthMask, (GLboolean flag), (flag))
GL_PASS(glDepthRange, (GLclampd near_val, GLclampd far_val), (near_val, far_val))
GL_PASS(glDisable, (GLenum cap), (cap))
GL_PASS(glEnable, (GLenum cap), (cap))
GL_PASS(glFlush, (), ())
GL_PASS(glFogf, (GLenum pname, GLfloat param), (pname, param))
GL_PASS(glFogi, (GLenum pname, GLint param), (pname, param))
GL_PASS(glFrontFace, (GLenum mode), (mode))
GL_PASS(glLightModeli, (GLenum pname, GLint param), (pname, param))
GL_PASS(glLightf, (GLenum light, GLenum pname, GLfloat param), (light, pname, param))
GL_PASS(glLoadIdentity, (), ())
GL_PASS(glMaterialf, (GLenum face, GLenum pname, GLfloat param), (face, pname, param))
GL_PASS(glMatrixMode, (GLenum mode), (mode))
GL_PASS(glMultiTexCoord4f, (GLenum target, GLfloat s, GLfloat t, GLfloat r, GLfloat q), (target, s, t, r, q))
GL_PASS(glNormal3f, (GLfloat nx, GLfloat ny, GLfloat nz), (nx, ny, nz))
GL_PASS(glPixelStorei, (GLenum pname, GLint param), (pname, param))
GL_PASS(glPixelZoom, (GLfloat xfactor, GLfloat yfactor), (xfactor, yfactor))
GL_PASS(glPointSize, (GLfloat size), (size))
GL_PASS(glPolygonMode, (GLenum face, GLenum mode), (face, mode))
GL_PASS(glPolygonOffset, (GLfloat factor, GLfloat units), (factor, units))
GL_PASS(glPopAttrib, (), ())
GL_PASS(glPopMatrix, (), ())
GL_PASS(glPushAttrib, (GLbitfield mask), (mask))
GL_PASS(glPushMatrix, (), ())
GL_PASS(glReadBuffer, (GLenum mode), (mode))
GL_PASS(glScissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))
GL_PASS(glSecondaryColor3f, (GLfloat red, GLfloat green, GLfloat blue), (red, green, blue))
GL_PASS(glShadeModel, (GLenum mode), (mode))
GL_PASS(glStencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask))
GL_PASS(glStencilMask, (GLuint mask), (mask))
GL_PASS(glStencilOp, (GLenum fail, GLenum zfail, GLenum zpass), (fail, zfail, zpass))
GL_PASS(glTexEnvf, (GLenum target, GLenum pname, GLfloat param), (target, pname, param))
GL_PASS(glTexEnvi, (GLenum target, GLenum pname, GLint param), (target, pname, param))
GL_PASS(glTexGeni, (GLenum coord, GLenum pname, GLint param), (coord, pname, param))
GL_PASS(glTexParameterf, (GLenum target, GLenum pname, GLfloat param), (target, pname, param))
GL_PASS(glTexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param))
GL_PASS(glWindowPos2i, (GLint x, GLint y), (x, y))
GL_PASS(glColor4f, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha), (red, green, blue, alpha))
GL_PASS(glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))

// Calls reading a few values through a pointer: the values are copied.
#define GL_PASS_VALUES(name, T, params, count, args)                                      \
    extern "C" void name params                                                           \
    {                                                                                     \
        static const auto real = glrec::Real<void(*) params>(#name);                      \
        if (glrec::g_list) {                                                              \
            const std::size_t n = count;                                                  \
            auto values = std::make_shared<std::vector<T>>(values_in, values_in + n);     \
            const T* values_in_copy = nullptr;                                            \
            (void)values_in_copy;                                                         \
            glrec::Record([=] {                                                           \
                const T* values_in = values->data();                                      \
                real args;                                                                \
            });                                                                           \
        }                                                                                 \
        real args;                                                                        \
    }
GL_PASS_VALUES(glLightfv, GLfloat, (GLenum light, GLenum pname, const GLfloat* values_in), glrec::ParamCount(pname),
               (light, pname, values_in))
GL_PASS_VALUES(glMaterialfv, GLfloat, (GLenum face, GLenum pname, const GLfloat* values_in), glrec::ParamCount(pname),
               (face, pname, values_in))
GL_PASS_VALUES(glLightModelfv, GLfloat, (GLenum pname, const GLfloat* values_in), glrec::ParamCount(pname),
               (pname, values_in))
GL_PASS_VALUES(glFogfv, GLfloat, (GLenum pname, const GLfloat* values_in), glrec::ParamCount(pname), (pname, values_in))
GL_PASS_VALUES(glTexEnvfv, GLfloat, (GLenum target, GLenum pname, const GLfloat* values_in), glrec::ParamCount(pname),
               (target, pname, values_in))
GL_PASS_VALUES(glTexGenfv, GLfloat, (GLenum coord, GLenum pname, const GLfloat* values_in), glrec::ParamCount(pname),
               (coord, pname, values_in))
GL_PASS_VALUES(glTexParameterfv, GLfloat, (GLenum target, GLenum pname, const GLfloat* values_in),
               glrec::ParamCount(pname), (target, pname, values_in))
GL_PASS_VALUES(glLoadMatrixf, GLfloat, (const GLfloat* values_in), 16, (values_in))
GL_PASS_VALUES(glClipPlane, GLdouble, (GLenum plane, const GLdouble* values_in), 4, (plane, values_in))
GL_PASS_VALUES(glDeleteTextures, GLuint, (GLsizei n_, const GLuint* values_in), static_cast<std::size_t>(n_),
               (n_, values_in))

// Bindings and client state the recorder follows.
extern "C" void glBindBuffer(GLenum target, GLuint buffer)
{
    static const auto real = glrec::Real<void (*)(GLenum, GLuint)>("glBindBuffer");
    if (target == GL_ARRAY_BUFFER)
        glrec::g_state.arrayBuffer = buffer;
    else if (target == GL_ELEMENT_ARRAY_BUFFER)
        glrec::g_state.elementBuffer = buffer;
    glrec::Record([=] { real(target, buffer); });
    real(target, buffer);
}

extern "C" void glClientActiveTexture(GLenum texture)
{
    static const auto real = glrec::Real<void (*)(GLenum)>("glClientActiveTexture");
    glrec::g_state.clientUnit = static_cast<int>(texture - GL_TEXTURE0);
    glrec::Record([=] { real(texture); });
    real(texture);
}

extern "C" void glEnableClientState(GLenum cap)
{
    static const auto real = glrec::Real<void (*)(GLenum)>("glEnableClientState");
    if (glrec::ClientArray* a = glrec::ArrayOf(cap))
        a->enabled = true;
    glrec::Record([=] { real(cap); });
    real(cap);
}

extern "C" void glDisableClientState(GLenum cap)
{
    static const auto real = glrec::Real<void (*)(GLenum)>("glDisableClientState");
    if (glrec::ClientArray* a = glrec::ArrayOf(cap))
        a->enabled = false;
    glrec::Record([=] { real(cap); });
    real(cap);
}

// Array pointers: into a buffer they are recorded as they are; into program
// memory they are set again on copies at each draw.
#define GL_PASS_POINTER(name, kind)                                                       \
    extern "C" void name(GLint size, GLenum type, GLsizei stride, const void* pointer)    \
    {                                                                                     \
        static const auto real = glrec::Real<glrec::PointerFn>(#name);                    \
        glrec::ClientArray& a = kind;                                                     \
        a.client = glrec::g_state.arrayBuffer == 0;                                       \
        a.size = size;                                                                    \
        a.type = type;                                                                    \
        a.stride = stride;                                                                \
        a.pointer = pointer;                                                              \
        if (!a.client)                                                                    \
            glrec::Record([=] { real(size, type, stride, pointer); });                    \
        real(size, type, stride, pointer);                                                \
    }
GL_PASS_POINTER(glVertexPointer, glrec::g_state.arrays[glrec::kVertex])
GL_PASS_POINTER(glColorPointer, glrec::g_state.arrays[glrec::kColor])
GL_PASS_POINTER(glSecondaryColorPointer, glrec::g_state.arrays[glrec::kSecondary])
GL_PASS_POINTER(glTexCoordPointer, glrec::g_state.texCoords[glrec::g_state.clientUnit % glrec::kUnits])

extern "C" void glNormalPointer(GLenum type, GLsizei stride, const void* pointer)
{
    static const auto real = glrec::Real<glrec::NormalPointerFn>("glNormalPointer");
    glrec::ClientArray& a = glrec::g_state.arrays[glrec::kNormal];
    a.client = glrec::g_state.arrayBuffer == 0;
    a.size = 3;
    a.type = type;
    a.stride = stride;
    a.pointer = pointer;
    if (!a.client)
        glrec::Record([=] { real(type, stride, pointer); });
    real(type, stride, pointer);
}

extern "C" void glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    static const auto real = glrec::Real<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
    if (count > 0)
        glrec::RecordClientArrays(static_cast<GLuint>(first + count - 1));
    glrec::Record([=] { real(mode, first, count); });
    real(mode, first, count);
}

extern "C" void glDrawRangeElements(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type,
                                    const void* indices)
{
    using Fn = void (*)(GLenum, GLuint, GLuint, GLsizei, GLenum, const void*);
    static const auto real = glrec::Real<Fn>("glDrawRangeElements");
    glrec::RecordClientArrays(end);
    if (glrec::g_state.elementBuffer == 0) {
        const glrec::Bytes bytes = glrec::Copy(indices, static_cast<std::size_t>(count) * glrec::TypeBytes(type));
        glrec::Record([=] { real(mode, start, end, count, type, bytes->data()); });
    } else {
        glrec::Record([=] { real(mode, start, end, count, type, indices); });
    }
    real(mode, start, end, count, type, indices);
}

extern "C" void glBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
{
    static const auto real = glrec::Real<void (*)(GLenum, GLsizeiptr, const void*, GLenum)>("glBufferData");
    if (glrec::g_list) {
        const glrec::Bytes bytes = data ? glrec::Copy(data, static_cast<std::size_t>(size)) : nullptr;
        glrec::Record([=] { real(target, size, bytes ? bytes->data() : nullptr, usage); });
    }
    real(target, size, data, usage);
}

extern "C" void glBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data)
{
    static const auto real = glrec::Real<void (*)(GLenum, GLintptr, GLsizeiptr, const void*)>("glBufferSubData");
    if (glrec::g_list) {
        const glrec::Bytes bytes = glrec::Copy(data, static_cast<std::size_t>(size));
        glrec::Record([=] { real(target, offset, size, bytes->data()); });
    }
    real(target, offset, size, data);
}

// A mapping is recorded at its end, with what was written into it.
extern "C" void* glMapBufferRange(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access)
{
    static const auto real = glrec::Real<void* (*)(GLenum, GLintptr, GLsizeiptr, GLbitfield)>("glMapBufferRange");
    void* at = real(target, offset, length, access);
    glrec::g_state.mapTarget = target;
    glrec::g_state.mapOffset = offset;
    glrec::g_state.mapLength = length;
    glrec::g_state.mapAccess = access;
    glrec::g_state.mapped = at;
    return at;
}

extern "C" GLboolean glUnmapBuffer(GLenum target)
{
    static const auto real = glrec::Real<GLboolean (*)(GLenum)>("glUnmapBuffer");
    static const auto map = glrec::Real<void* (*)(GLenum, GLintptr, GLsizeiptr, GLbitfield)>("glMapBufferRange");
    glrec::State& s = glrec::g_state;
    if (glrec::g_list && s.mapped && s.mapTarget == target) {
        const glrec::Bytes bytes = glrec::Copy(s.mapped, static_cast<std::size_t>(s.mapLength));
        const GLintptr offset = s.mapOffset;
        const GLsizeiptr length = s.mapLength;
        const GLbitfield access = s.mapAccess;
        glrec::Record([=] {
            if (void* at = map(target, offset, length, access))
                std::memcpy(at, bytes->data(), bytes->size());
            real(target);
        });
    }
    s.mapped = nullptr;
    return real(target);
}

// Uploads and read-backs do not belong in a settled frame: counted, not replayed.
extern "C" void glTexImage2D(GLenum target, GLint level, GLint internal, GLsizei width, GLsizei height, GLint border,
                             GLenum format, GLenum type, const void* pixels)
{
    using Fn = void (*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
    static const auto real = glrec::Real<Fn>("glTexImage2D");
    glrec::g_unreplayed += glrec::g_list != nullptr;
    real(target, level, internal, width, height, border, format, type, pixels);
}

extern "C" void glDrawPixels(GLsizei width, GLsizei height, GLenum format, GLenum type, const void* pixels)
{
    static const auto real = glrec::Real<void (*)(GLsizei, GLsizei, GLenum, GLenum, const void*)>("glDrawPixels");
    glrec::g_unreplayed += glrec::g_list != nullptr;
    real(width, height, format, type, pixels);
}

extern "C" void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels)
{
    using Fn = void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
    static const auto real = glrec::Real<Fn>("glReadPixels");
    glrec::g_unreplayed += glrec::g_list != nullptr;
    real(x, y, width, height, format, type, pixels);
}

extern "C" void glGenTextures(GLsizei n, GLuint* textures)
{
    static const auto real = glrec::Real<void (*)(GLsizei, GLuint*)>("glGenTextures");
    glrec::g_unreplayed += glrec::g_list != nullptr;
    real(n, textures);
}

// ---- the benchmark ----

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

struct Game {
    std::unique_ptr<sim::GameSimulation> game;
    std::vector<sim::FrameInput> inputs = sim::WanderScript(64 * 60);
    std::size_t next = 0;

    sim::LevelDesc desc = sim::FullLevel();

    void Restart()
    {
        game.reset();
        game = std::make_unique<sim::GameSimulation>(desc);
        next = 0;
    }
    void Update()
    {
        const int s = game->State().m_state;
        if (s == kStateGameOver || s == kStateAllLevelsDone || next >= inputs.size())
            Restart();
        // The game session's own frame with the script's commands.
        const sim::FrameInput& in = inputs[next++];
        game->Session().Frame(in.dt, sim::SteeringOf(in.steer), in.steer.shoot, in.steer.proceed);
    }
    // The draws of the frame, presented and finished.
    void Draw(IDirect3DDevice8* device)
    {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF204060, 1.0f, 0);
        game->Draw();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        glFinish();
    }
    void Frame(IDirect3DDevice8* device)
    {
        Update();
        Draw(device);
    }
};

bench::GlBenchWindow* g_window = nullptr;
Game* g_game = nullptr;
std::vector<glrec::Call> g_frameCalls;

// The draws of the recorded frame through the device: the game stands
// still after it, so each run draws the same picture as the replay.
void BM_DeviceGameDraws(benchmark::State& state)
{
    if (!g_game) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    g_window->gl->MakeCurrent();
    for (auto _ : state)
        g_game->Draw(g_window->device);
}
BENCHMARK(BM_DeviceGameDraws)->Unit(benchmark::kMillisecond);

// The update of a frame, on a game of its own on the same level (the
// recorded one stays as it is).
void BM_GameUpdate(benchmark::State& state)
{
    Game game;
    if (g_game)
        game.desc = g_game->desc;
    game.Restart();
    for (auto _ : state)
        game.Update();
}
BENCHMARK(BM_GameUpdate)->Unit(benchmark::kMillisecond);

void BM_DirectGlGameFrame(benchmark::State& state)
{
    if (!g_game || g_frameCalls.empty()) {
        state.SkipWithError("no recorded frame");
        return;
    }
    g_window->gl->MakeCurrent();
    for (auto _ : state) {
        for (const glrec::Call& call : g_frameCalls)
            call();
        SDL_GL_SwapWindow(g_window->window);
        glFinish();
    }
    state.counters["calls"] = static_cast<double>(g_frameCalls.size());
}
BENCHMARK(BM_DirectGlGameFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    bench::InitializeInterleaved(argc, argv);
    if (!std::getenv("SDL_VIDEODRIVER"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    KeepGlLoaded();  // the driver stays loaded until the leak check at exit
    bench::GlBenchWindow window;
    Game game;
    if (window.CreateDevice(kWidth, kHeight)) {
        g_window = &window;
        g_pd3dDevice = window.device;
#ifdef TORVIK_DATA_DIR
        // The game's own first level, with its textures, when the data folder has it.
        const std::filesystem::path data = TORVIK_DATA_DIR;
        if (std::filesystem::exists(data / "tropic" / "tropic_1" / "tropic_1.s3d") && chdir(data.c_str()) == 0) {
            g_pTextureManager = new CTextureManager(255);
            const UINT base = g_pTextureManager->AppendFromList("tropic\\tropic_1\\tropic_1.s3d.tex", g_szDataArchive);
            std::printf("level 1 of the data folder (%s), textures from id %u\n", data.c_str(), base);
            game.desc = sim::LevelDesc{};
            game.desc.levelFile = "tropic\\tropic_1\\tropic_1.s3d";
            game.desc.lives = 250;
        }
#endif
        game.Restart();
        // A few frames to upload everything, then one recorded.
        for (int i = 0; i < 8; ++i)
            game.Frame(window.device);
        glrec::g_list = &g_frameCalls;
        game.Frame(window.device);
        glrec::g_list = nullptr;
        g_game = &game;
        std::printf("recorded frame: %zu GL calls", g_frameCalls.size());
        if (glrec::g_unreplayed)
            std::printf(", %d uploads or read-backs left out of the replay", glrec::g_unreplayed);
        std::printf("\n");
        // The replay must draw the recorded picture.
        std::vector<DWORD> drawn;
        std::vector<DWORD> replayed;
        window.gl->ReadBackBuffer(drawn, nullptr, nullptr);
        window.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        for (const glrec::Call& call : g_frameCalls)
            call();
        glFinish();
        window.gl->ReadBackBuffer(replayed, nullptr, nullptr);
        std::size_t differ = 0;
        for (std::size_t i = 0; i < drawn.size() && i < replayed.size(); ++i)
            differ += drawn[i] != replayed[i];
        std::printf("the replay draws the recorded frame: %s (%zu of %zu pixels differ)\n",
                    differ == 0 && drawn.size() == replayed.size() ? "yes" : "NO", differ, drawn.size());
    } else {
        std::fprintf(stderr, "no OpenGL device\n");
    }
    bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double draws = reporter.MedianTime("BM_DeviceGameDraws", false);
    const double direct = reporter.MedianTime("BM_DirectGlGameFrame", false);
    const double bestDraws = reporter.BestRealTime("BM_DeviceGameDraws");
    const double bestDirect = reporter.BestRealTime("BM_DirectGlGameFrame");
    const double update = reporter.MedianTime("BM_GameUpdate", false);
    const double bestUpdate = reporter.BestRealTime("BM_GameUpdate");
    // The frame: its update and its draws through the device.
    const double device = update + draws;
    const double bestDevice = bestUpdate + bestDraws;
    if (update > 0 && draws > 0 && direct > 0 && bestDraws > 0 && bestDirect > 0) {
        std::printf("game frame through the device: %.3f ms (update %.3f ms, draws %.3f ms); its GL replayed "
                    "directly: %.3f ms (median); best %.3f / %.3f ms\n",
                    device, update, draws, direct, bestDevice, bestDirect);
        bench::PrintRatio("game frame, device / direct GL (median)", device / direct, "under 1.3",
                          device / direct < 1.3);
        bench::PrintRatio("game frame, device / direct GL (best)", bestDevice / bestDirect, "under 1.3",
                          bestDevice / bestDirect < 1.3);
    }
    g_game = nullptr;
    game.game.reset();
    delete g_pTextureManager;
    g_pTextureManager = nullptr;
    g_pd3dDevice = nullptr;
    g_frameCalls.clear();
    benchmark::Shutdown();
    return 0;
}
