// The game's own frames on levels 1, 59 and 60 of the build's data folder
// through the OpenGL Direct3D device on the software rasteriser at 640 x 480:
// the game's application (bench/GameAppBench.h) with its skinned player and
// monster models, its textures and lightmaps, FrameMove (the input, the game
// session's frame, the HUD's update) and Render (level, items, characters,
// effects, the HUD), then Present and glFinish. The player walks a scripted
// route, turning, shooting and jumping.
//
// The anchor is the same frames' GL calls replayed directly: this program
// puts itself between the device and the GL library, records every GL call
// of a run of frames with copies of the memory they read (client arrays,
// uploads, matrices), and then issues exactly those calls again, with nothing
// of the device or the game in between. Each timed run starts the level again
// the way the game does after a lost life (LoadLevel(false): no texture or
// buffer is made again, so the recorded names stay good) with the game's
// random draws restarted, after two runs that ate the route's pellets and
// made every texture of the run: every run plays the recorded frames.
//
// Times are the main thread's CPU time (Google Benchmark's CPU time is
// CLOCK_THREAD_CPUTIME_ID): llvmpipe rasterises on worker threads whose work
// is the same for both sides, and wall time would hide the device's cost
// behind it.
#define GL_GLEXT_PROTOTYPES 1
#include "BenchSupport.h"
#include "GlBenchWindow.h"
#include "GameAppBench.h"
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
#include <map>
#include <memory>
#include <string>
#include <vector>

// ---- the GL recorder ----

namespace glrec {

using Call = std::function<void()>;
using Bytes = std::shared_ptr<std::vector<char>>;

// The wrappers append to the vector this points at. MeasureLevel points it at one frame's entry of
// LevelRun::recorded before that frame and sets it back to null after, so each frame's calls land
// in their own list and calls outside the recorded run are never kept.
std::vector<Call>* g_list = nullptr;  // recording while set
// TORVIK_BENCH_CALLS=1: the recorded frames' calls by name, printed after the recording.
std::map<std::string, long>* g_counts = nullptr;
// Counts a wrapper's call by its function name, the GL entry point's own name, only while both a
// recording list and the counts map are set.
inline void Count(const char* name)
{
    if (g_list && g_counts)
        ++(*g_counts)[name];
}
// Raised by the upload, read-back and texture-name wrappers only while g_list is set; MeasureLevel
// sets it to 0 before recording and prints it after.
int g_unreplayed = 0;                 // calls seen while recording that the replay leaves out

// Returns the GL library's own entry point for `name`, so a wrapper can call through without
// calling itself.
template <class F>
F Real(const char* name)
{
    // RTLD_NEXT looks the symbol up in the objects after this program in search order. Each caller
    // keeps the result in a function-local static, so the lookup happens once, at the first call.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Shared ownership lets every copy of a recorded closure, and every replay of it, read the same
// bytes. If data is null but size is not zero, the buffer stays zero-filled at that size.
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
// Client units followed; a unit index is taken modulo 8, so unit 9 would share the entry of unit
// 1.
constexpr int kUnits = 8;
// One array's setup as last passed to its pointer call. `enabled` follows
// glEnable/DisableClientState. `client` is true when the pointer was set with no array buffer
// bound, so `pointer` is a program-memory address to copy at each draw, not a buffer offset.
struct ClientArray {
    bool enabled = false;
    bool client = false;
    GLint size = 0;
    GLenum type = 0;
    GLsizei stride = 0;
    const void* pointer = nullptr;
};
// The recorder's mirror of what the game's calls set. It is updated whether or not a recording is
// on, so state set before recording begins is known at the first recorded draw.
struct State {
    // Current GL_ARRAY_BUFFER binding; 0 means pointer calls take program memory.
    GLuint arrayBuffer = 0;
    GLuint elementBuffer = 0;
    // Index of the client texture unit, from glClientActiveTexture.
    int clientUnit = 0;
    // Indexed by ArrayKind kVertex to kSecondary (0 to 3); texture coordinates are kept per unit
    // in texCoords.
    ClientArray arrays[4];
    ClientArray texCoords[kUnits];
    // The one open mapping from glMapBufferRange, kept until glUnmapBuffer copies what was written
    // into it.
    GLenum mapTarget = 0;
    GLintptr mapOffset = 0;
    GLsizeiptr mapLength = 0;
    GLbitfield mapAccess = 0;
    void* mapped = nullptr;
} g_state;

// Finds the mirror entry a client-state cap refers to; texture coordinates go by the current
// client unit. Any other cap gives null, and the enable and disable wrappers then track nothing
// for it.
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

// Bytes of one component. Every type other than byte, short and double counts as 4, which covers
// float, int and unsigned int.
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
    // Colours, positions and planes take four values, the spot direction three, and every other
    // pname one.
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

// Kept only while recording: outside it, a wrapped call costs the device a
// branch and nothing is made.
template <class F>
void Record(F&& call)
{
    // When recording is off the closure is built by the caller but dropped here without being
    // stored.
    if (g_list)
        g_list->emplace_back(std::forward<F>(call));
}

using PointerFn = void (*)(GLint, GLenum, GLsizei, const void*);
using NormalPointerFn = void (*)(GLenum, GLsizei, const void*);

// The client arrays a draw reads, copied from vertex 0 to `last`, set again
// on the copies before the draw.
void RecordClientArrays(GLuint last)
{
    // Nothing to copy when no frame is being recorded.
    if (!g_list)
        return;
    // The library's functions are called directly, so setting pointers on the copies during replay
    // neither changes g_state nor passes through these wrappers.
    static const auto bind = Real<void (*)(GLenum, GLuint)>("glBindBuffer");
    static const auto clientUnit = Real<void (*)(GLenum)>("glClientActiveTexture");
    // Indexed by ArrayKind; kNormal stays null because glNormalPointer has no size parameter and
    // is called through `normal` instead.
    static const PointerFn setters[4] = {Real<PointerFn>("glVertexPointer"), nullptr,
                                         Real<PointerFn>("glColorPointer"), Real<PointerFn>("glSecondaryColorPointer")};
    static const auto normal = Real<NormalPointerFn>("glNormalPointer");
    static const auto texCoord = Real<PointerFn>("glTexCoordPointer");
    // The bindings at the draw, put back after each closure points an array at its copy, so the
    // replayed draw and the calls after it see the same bindings as the game had.
    const GLuint restore = g_state.arrayBuffer;
    const int restoreUnit = g_state.clientUnit;
    // Copies from vertex 0 through vertex `last`: last * stride + one element. For float xyz
    // vertices with stride 0 and last 99, element is 12, stride becomes 12, and 99 * 12 + 12 =
    // 1200 bytes are copied.
    auto copyOf = [last](const ClientArray& a) {
        // A size of GL_BGRA is a four-component colour.
        const std::size_t components = a.size == GL_BGRA ? 4 : static_cast<std::size_t>(a.size);
        const std::size_t element = components * TypeBytes(a.type);
        const std::size_t stride = a.stride ? static_cast<std::size_t>(a.stride) : element;
        return Copy(a.pointer, static_cast<std::size_t>(last) * stride + element);
    };
    for (int k = 0; k < 4; ++k) {
        const ClientArray& a = g_state.arrays[k];
        // Arrays that are disabled, or that read from a buffer, need no copy; a buffer pointer was
        // recorded as it was set.
        if (!a.enabled || !a.client)
            continue;
        const Bytes bytes = copyOf(a);
        // The array's setup is copied into the closure, since the mirror entry changes with later
        // calls.
        const ClientArray array = a;
        g_list->push_back([=] {
            // Binding buffer 0 makes the library read the pointer as an address of the copy.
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
            // The pointer call sets the array of the current client unit, so the closure switches
            // to unit u and then back to the unit the game had at the draw.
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
        glrec::Count(__func__);                                                           \
        glrec::Record([=] { real args; });                                                \
        real args;                                                                        \
    }
// Each expansion defines a C function with the GL name, which the dynamic linker takes before the
// library's own, so the device's calls come here. It counts the call, records a closure holding
// its argument values, then calls the library.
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
        glrec::Count(__func__);                                                           \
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
    // The array binding is always mirrored, since the pointer wrappers use it to decide between
    // buffer offsets and program memory; other targets are recorded but not mirrored.
    static const auto real = glrec::Real<void (*)(GLenum, GLuint)>("glBindBuffer");
    glrec::Count(__func__);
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
    glrec::Count(__func__);
    // The unit is the offset from GL_TEXTURE0: GL_TEXTURE2 gives 2.
    glrec::g_state.clientUnit = static_cast<int>(texture - GL_TEXTURE0);
    glrec::Record([=] { real(texture); });
    real(texture);
}

extern "C" void glEnableClientState(GLenum cap)
{
    static const auto real = glrec::Real<void (*)(GLenum)>("glEnableClientState");
    glrec::Count(__func__);
    // Caps ArrayOf does not know pass through with no state kept.
    if (glrec::ClientArray* a = glrec::ArrayOf(cap))
        a->enabled = true;
    glrec::Record([=] { real(cap); });
    real(cap);
}

extern "C" void glDisableClientState(GLenum cap)
{
    static const auto real = glrec::Real<void (*)(GLenum)>("glDisableClientState");
    glrec::Count(__func__);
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
        glrec::Count(__func__);                                                           \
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
// `kind` is evaluated at each call, so the texture-coordinate entry is the one of the client unit
// current at that call. A pointer set while a buffer is bound is an offset and is recorded as it
// is; a program-memory pointer is set again on a copy at each draw by RecordClientArrays.
GL_PASS_POINTER(glVertexPointer, glrec::g_state.arrays[glrec::kVertex])
GL_PASS_POINTER(glColorPointer, glrec::g_state.arrays[glrec::kColor])
GL_PASS_POINTER(glSecondaryColorPointer, glrec::g_state.arrays[glrec::kSecondary])
GL_PASS_POINTER(glTexCoordPointer, glrec::g_state.texCoords[glrec::g_state.clientUnit % glrec::kUnits])

extern "C" void glNormalPointer(GLenum type, GLsizei stride, const void* pointer)
{
    static const auto real = glrec::Real<glrec::NormalPointerFn>("glNormalPointer");
    glrec::Count(__func__);
    glrec::ClientArray& a = glrec::g_state.arrays[glrec::kNormal];
    // Decided by the array buffer bound now, as with the other pointer calls.
    a.client = glrec::g_state.arrayBuffer == 0;
    // Normals always have three components; the fixed size lets copyOf work out the element size.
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
    glrec::Count(__func__);
    // The last vertex read is first + count - 1: first 10, count 4 copies vertices 0 through 13.
    // With count 0 or less no arrays are copied, but the draw is still recorded.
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
    glrec::Count(__func__);
    // `end` is the highest index the draw may read, so the client arrays are copied through it.
    glrec::RecordClientArrays(end);
    // With no element buffer bound, `indices` is program memory and is copied: 300 unsigned shorts
    // make 600 bytes. With one bound it is an offset and is recorded as it is.
    if (glrec::g_list && glrec::g_state.elementBuffer == 0) {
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
    glrec::Count(__func__);
    if (glrec::g_list) {
        // A null `data` only sizes the buffer, and is recorded as null.
        const glrec::Bytes bytes = data ? glrec::Copy(data, static_cast<std::size_t>(size)) : nullptr;
        glrec::Record([=] { real(target, size, bytes ? bytes->data() : nullptr, usage); });
    }
    real(target, size, data, usage);
}

extern "C" void glBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data)
{
    static const auto real = glrec::Real<void (*)(GLenum, GLintptr, GLsizeiptr, const void*)>("glBufferSubData");
    glrec::Count(__func__);
    if (glrec::g_list) {
        // The source bytes are copied now, since the game may reuse that memory after the call.
        const glrec::Bytes bytes = glrec::Copy(data, static_cast<std::size_t>(size));
        glrec::Record([=] { real(target, offset, size, bytes->data()); });
    }
    real(target, offset, size, data);
}

// A mapping is recorded at its end, with what was written into it.
extern "C" void* glMapBufferRange(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access)
{
    // The mapping itself is neither recorded nor replayed at this point; its range and address are
    // kept so glUnmapBuffer can copy what the game wrote. A second mapping before an unmap
    // replaces the kept one.
    static const auto real = glrec::Real<void* (*)(GLenum, GLintptr, GLsizeiptr, GLbitfield)>("glMapBufferRange");
    glrec::Count(__func__);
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
    glrec::Count(__func__);
    static const auto map = glrec::Real<void* (*)(GLenum, GLintptr, GLsizeiptr, GLbitfield)>("glMapBufferRange");
    glrec::State& s = glrec::g_state;
    // Recorded only while recording, with a mapping open on the same target. On replay the closure
    // maps the same range again, writes the copied bytes into it and unmaps. If that mapping
    // returns null, nothing is written, but the unmap still runs.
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
    // Cleared whether or not the unmap was recorded, so a later unmap copies nothing stale.
    s.mapped = nullptr;
    return real(target);
}

// Uploads and read-backs do not belong in a settled frame: counted, not replayed.
extern "C" void glTexImage2D(GLenum target, GLint level, GLint internal, GLsizei width, GLsizei height, GLint border,
                             GLenum format, GLenum type, const void* pixels)
{
    using Fn = void (*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
    static const auto real = glrec::Real<Fn>("glTexImage2D");
    glrec::Count(__func__);
    // Adds 1 only while recording; these calls pass straight through and never enter a frame's
    // list.
    glrec::g_unreplayed += glrec::g_list != nullptr;
    real(target, level, internal, width, height, border, format, type, pixels);
}

extern "C" void glDrawPixels(GLsizei width, GLsizei height, GLenum format, GLenum type, const void* pixels)
{
    static const auto real = glrec::Real<void (*)(GLsizei, GLsizei, GLenum, GLenum, const void*)>("glDrawPixels");
    glrec::Count(__func__);
    glrec::g_unreplayed += glrec::g_list != nullptr;
    real(width, height, format, type, pixels);
}

extern "C" void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels)
{
    using Fn = void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
    static const auto real = glrec::Real<Fn>("glReadPixels");
    glrec::Count(__func__);
    glrec::g_unreplayed += glrec::g_list != nullptr;
    real(x, y, width, height, format, type, pixels);
}

extern "C" void glGenTextures(GLsizei n, GLuint* textures)
{
    static const auto real = glrec::Real<void (*)(GLsizei, GLuint*)>("glGenTextures");
    glrec::Count(__func__);
    // Texture names made during the recorded run are not made again on replay; the two warm runs
    // are there so that none is needed.
    glrec::g_unreplayed += glrec::g_list != nullptr;
    real(n, textures);
}

// ---- the benchmark ----

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kLevels[] = {1, 59, 60};
// At kFrameTime each, 120 frames are two seconds of game.
constexpr int kFrames = 120;  // two seconds of game per run
constexpr float kFrameTime = 1.0f / 60.0f;
const bench::Goal kGoal{bench::Goal::kUnder, 1.15};

// The game on one level and the recorded frames of its run.
struct LevelRun {
    // The window's device is the game's device, and its GL context is the one replayed into.
    bench::GlBenchWindow* window = nullptr;
    bench::BenchGameApp* game = nullptr;
    int level = 0;
    std::vector<sim::FrameInput> script = sim::WanderScript(kFrames);
    // One list of calls per script frame, filled by MeasureLevel and emptied after its checks.
    std::vector<std::vector<glrec::Call>> recorded;

    // The level started again as after a lost life, the random draws and the
    // score as at the first start, then play.
    void Restart()
    {
        CMyD3DApplication& app = game->App();
        // Both random sources start again, so every run draws the same random numbers and the
        // recorded calls match what the game would issue.
        RandomReset();
        ResetPickRandomNotLast();
        g_scoreFraction = 0.0f;
        g_Score = 0;
        // Lives and levels played are reset each time, so every run starts from the same game
        // state.
        app.m_pGameState->m_lives[0] = 5;
        app.m_pGameState->m_levelsPlayed = level - 1;
        app.LoadLevel(false);
        app.Session().EnterPlay(true);
    }
    // Frame i of the script: its keys, the game's FrameMove and Render, Present.
    void Frame(int i)
    {
        CMyD3DApplication& app = game->App();
        const sim::Steering& steer = script[static_cast<std::size_t>(i)].steer;
        // Keys are cleared each frame, so only this frame's steering is held. Only headings 0, 90,
        // 180 and 270 hold a direction key; any other heading holds none.
        game->keyboard.Clear();
        const std::uint8_t* keys = app.m_save.keyBindings;
        switch (steer.heading) {
        case 0: game->keyboard.Hold(keys[kKeyUp]); break;
        case 90: game->keyboard.Hold(keys[kKeyRight]); break;
        case 180: game->keyboard.Hold(keys[kKeyDown]); break;
        case 270: game->keyboard.Hold(keys[kKeyLeft]); break;
        default: break;
        }
        if (steer.shoot)
            game->keyboard.Hold(keys[kKeyShoot]);
        if (steer.jump)
            game->keyboard.Hold(keys[kKeyJump]);
        // FrameMove of the game, then Render and Present. glFinish waits for the rasteriser, so a
        // frame's drawing ends within the frame.
        game->Frame(kFrameTime);
        app.Render();
        window->device->Present(nullptr, nullptr, nullptr, nullptr);
        glFinish();
    }
    void Replay(int i) const
    {
        // The closures run in the order the game made the calls; SDL_GL_SwapWindow swaps the
        // window without any device call.
        for (const glrec::Call& call : recorded[static_cast<std::size_t>(i)])
            call();
        SDL_GL_SwapWindow(window->window);
        glFinish();
    }
    // Pixels of the back buffer that differ from `picture`.
    std::size_t Differ(const std::vector<DWORD>& picture) const
    {
        std::vector<DWORD> now;
        window->gl->ReadBackBuffer(now, nullptr, nullptr);
        // When the sizes differ, the count starts at both sizes added, so a size mismatch never
        // reads as 0 unless both are empty. The pixels the two share are then compared one by one:
        // two 640 x 480 pictures with 5 pixels apart give 5.
        std::size_t differ = now.size() == picture.size() ? 0 : now.size() + picture.size();
        for (std::size_t i = 0; i < now.size() && i < picture.size(); ++i)
            differ += now[i] != picture[i];
        return differ;
    }
};

// The benchmark functions take only the state, so MeasureLevel points this at its LevelRun while
// its two benchmarks run and sets it back to null after.
LevelRun* g_run = nullptr;

void BM_GameFrames(benchmark::State& state)
{
    // Both the game and the replay draw into this window's context.
    g_run->window->gl->MakeCurrent();
    for (auto _ : state) {
        state.PauseTiming();
        // Only the 120 frames are timed; the restart and level reload between iterations are not.
        g_run->Restart();
        state.ResumeTiming();
        for (int i = 0; i < kFrames; ++i)
            g_run->Frame(i);
    }
}

void BM_ReplayedFrames(benchmark::State& state)
{
    g_run->window->gl->MakeCurrent();
    // Calls are counted before timing, for the per-frame counter set at the end.
    std::size_t calls = 0;
    for (const auto& frame : g_run->recorded)
        calls += frame.size();
    // Each iteration replays all 120 frames, with no restart between iterations.
    for (auto _ : state)
        for (int i = 0; i < kFrames; ++i)
            g_run->Replay(i);
    state.counters["calls/frame"] = static_cast<double>(calls) / kFrames;
}

// The median main-thread CPU times of a level's game frames and of their GL
// replayed (0: not measured), or why the level could not be measured.
struct LevelTimes {
    // A level's median time for all 120 frames, in milliseconds as the benchmarks report; 0 when
    // not measured.
    double frames = 0;
    double replayed = 0;
    // Null when both benchmarks ran and the replay drew the game's pictures.
    const char* failure = nullptr;
};

// Sets up level `level`, records its run, runs both benchmarks.
LevelTimes MeasureLevel(bench::GlBenchWindow& window, int level)
{
    // A fresh game on the shared window's device for each level; it is destroyed when this
    // function returns.
    bench::BenchGameApp game(window.device);
    if (!game.Load(level) || !game.EnterPlay())
        return {0, 0, "the level did not load or start"};
    LevelRun run;
    run.window = &window;
    run.game = &game;
    run.level = level;
    // Two runs eat the route's pellets and make every texture the run uses;
    // the next is recorded.
    for (int warm = 0; warm < 2; ++warm) {
        // Restarting as after a lost life keeps the pellets eaten in the earlier run, so the
        // recorded run meets the same level state as every timed run.
        run.Restart();
        for (int i = 0; i < kFrames; ++i)
            run.Frame(i);
    }
    // The recorded run starts exactly as every timed game run starts.
    run.Restart();
    run.recorded.resize(kFrames);
    glrec::g_unreplayed = 0;
    std::map<std::string, long> counts;
    // Counting is on only when TORVIK_BENCH_CALLS is set, whatever its value.
    if (std::getenv("TORVIK_BENCH_CALLS"))
        glrec::g_counts = &counts;
    for (int i = 0; i < kFrames; ++i) {
        // Each frame records into its own list; clearing the pointer after each frame keeps
        // everything between frames out of the recording.
        glrec::g_list = &run.recorded[static_cast<std::size_t>(i)];
        run.Frame(i);
        glrec::g_list = nullptr;
    }
    glrec::g_counts = nullptr;
    // Per-frame averages over the recorded frames, by entry point.
    for (const auto& [name, n] : counts)
        std::printf("level %d: %-24s %8.1f calls/frame\n", level, name.c_str(), static_cast<double>(n) / kFrames);
    const CMyD3DApplication& app = game.App();
    // The monster count and game state tell whether the run played on or ended, for example in a
    // game over.
    std::printf("level %d: %zu monsters, state %d after the run, %d uploads or read-backs left out of the replay\n",
                level, app.m_pMazeWorld->m_actors.size(), app.CurrentState(), glrec::g_unreplayed);
    // The replay must draw the recorded pictures.
    std::vector<DWORD> drawn;
    // The last frame the game drew is the picture the replay must match. The target is then
    // cleared to opaque black, so a replay that draws nothing cannot match it.
    window.gl->ReadBackBuffer(drawn, nullptr, nullptr);
    window.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    for (int i = 0; i < kFrames; ++i)
        run.Replay(i);
    // Only the last frame's picture is compared, after all 120 frames are replayed in order.
    const std::size_t before = run.Differ(drawn);

    g_run = &run;
    // Clearing the earlier registrations means each level runs only its own pair of benchmarks.
    benchmark::ClearRegisteredBenchmarks();
    const std::string name = "/" + std::to_string(level);
    // Names end in the level number, as in BM_GameFrames/59; five repetitions of at least 0.3 s
    // each.
    benchmark::RegisterBenchmark(("BM_GameFrames" + name).c_str(), BM_GameFrames)
        ->Unit(benchmark::kMillisecond)->Repetitions(5)->MinTime(0.3);
    benchmark::RegisterBenchmark(("BM_ReplayedFrames" + name).c_str(), BM_ReplayedFrames)
        ->Unit(benchmark::kMillisecond)->Repetitions(5)->MinTime(0.3);
    bench::TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The LevelRun goes out of scope when this function returns, so the pointer is cleared here.
    g_run = nullptr;

    // And again after the timed runs.
    window.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    for (int i = 0; i < kFrames; ++i)
        run.Replay(i);
    // A second comparison, made after the timed replays, so those replays have left nothing that
    // changes the picture.
    const std::size_t after = run.Differ(drawn);
    std::printf("level %d: the replay draws the recorded frames: %s (%zu, then %zu of %zu pixels differ)\n", level,
                before == 0 && after == 0 ? "yes" : "NO", before, after, drawn.size());
    // Frees the recorded closures and their copied memory before the next level.
    run.recorded.clear();

    // The suffix Google Benchmark appends to a name run with MinTime(0.3) and Repetitions(5),
    // needed to find the medians in the reporter.
    const std::string suffix = "/min_time:0.300/repeats:5";
    const double frames = reporter.MedianTime("BM_GameFrames" + name + suffix, true);
    const double replayed = reporter.MedianTime("BM_ReplayedFrames" + name + suffix, true);
    // The times are still returned, but the level is printed unjudged.
    if (before != 0 || after != 0)
        return {frames, replayed, "the replay draws other pictures than the game"};
    if (frames > 0 && replayed > 0)
        std::printf("level %d: main thread per frame: game %.3f ms, its GL replayed %.3f ms\n", level,
                    frames / kFrames, replayed / kFrames);
    return {frames, replayed, nullptr};
}

}  // namespace

int main(int argc, char** argv)
{
    // The last argument 0 keeps an audio driver already chosen in the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    bench::InitializeInterleaved(argc, argv);
    // Offscreen unless the caller chose a video driver.
    if (!std::getenv("SDL_VIDEODRIVER"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
#ifndef TORVIK_DATA_DIR
    // A build without the data folder prints an unjudged line and exits with 0.
    bench::PrintUnjudged("game frame, device / direct GL", kGoal, "built without the data folder (TORVIK_CONTENT=OFF)");
    return 0;
#else
    KeepGlLoaded();  // the driver stays loaded until the leak check at exit
    bench::DataFolder data(TORVIK_DATA_DIR);
    // A missing data folder also ends with 0 and an unjudged line.
    if (!data.ok()) {
        bench::PrintUnjudged("game frame, device / direct GL", kGoal, "no data folder (build the content target)");
        return 0;
    }
    bench::GlBenchWindow window;
    // No device is the one case that ends with 1.
    if (!window.CreateDevice(kWidth, kHeight)) {
        std::fprintf(stderr, "no OpenGL device\n");
        return 1;
    }
    std::vector<std::pair<int, LevelTimes>> measured;
    // TORVIK_BENCH_LEVEL=n measures level n alone (for profiling).
    std::vector<int> levels(std::begin(kLevels), std::end(kLevels));
    // Read with atoi, so a value that is not a number gives level 0.
    if (const char* only = std::getenv("TORVIK_BENCH_LEVEL"))
        levels = {std::atoi(only)};
    // Levels are measured in turn on the same window, and all are measured before any verdict is
    // printed.
    for (const int level : levels)
        measured.emplace_back(level, MeasureLevel(window, level));
    for (const auto& [level, times] : measured) {
        const std::string what = "level " + std::to_string(level) + " game frame, device / direct GL (main thread)";
        // A failed level is printed unjudged with its reason; the others are judged on game time
        // against replay time.
        if (times.failure)
            bench::PrintUnjudged(what, kGoal, times.failure);
        else
            bench::PrintVerdict(what, times.frames, times.replayed, kGoal);
    }
    g_pd3dDevice = nullptr;
    // Ends Google Benchmark after every level's benchmarks have run.
    benchmark::Shutdown();
    return 0;
#endif
}
