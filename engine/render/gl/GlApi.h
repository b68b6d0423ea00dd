/*
 * Declares a table of GL function pointers from a single macro list, so that the members and their
 * loading cannot drift apart. KB_GL_FUNCTIONS pairs each pointer type with a name; Api expands the
 * list into members, and load() expands it again into lookups. The pointers start null, so load()
 * must have returned true before anything is called through the table. GL_GLES_PROTOTYPES has to
 * be set before gl3.h is included: with 0 the header gives the types and constants but declares no
 * functions that would need linking.
 */
#pragma once
// The OpenGL ES 3.0 functions the renderer uses, loaded at run time through the platform's
// getProcAddress (SDL_GL_GetProcAddress): no GL library is linked, and the same code runs on
// ES 3.0, desktop GL 3.3 core and WebGL2. Only the ES 3.0 subset is used.
#define GL_GLES_PROTOTYPES 0
#include <GLES3/gl3.h>

#include <string>

namespace kb::gl {

// X is the name of a macro taking a pointer type and a function name without its "gl" prefix,
// which load() adds for the lookup. So X(PFNGLCLEARPROC, Clear) becomes the member Clear in Api
// and a search for "glClear" in load(). To use another function, add one entry here and both
// places follow. It must exist in every supported context, since one missing entry makes load()
// fail. Each line but the last needs its trailing backslash, and a // comment inside the list
// would swallow the entries after it. Nothing separates the entries, so X must end its own
// statements.
#define KB_GL_FUNCTIONS(X)                                                                                     \
    X(PFNGLGETSTRINGPROC, GetString)                                                                           \
    X(PFNGLGETERRORPROC, GetError)                                                                             \
    X(PFNGLGETINTEGERVPROC, GetIntegerv)                                                                       \
    X(PFNGLVIEWPORTPROC, Viewport)                                                                             \
    X(PFNGLSCISSORPROC, Scissor)                                                                               \
    X(PFNGLCLEARCOLORPROC, ClearColor)                                                                         \
    X(PFNGLCLEARDEPTHFPROC, ClearDepthf)                                                                       \
    X(PFNGLCLEARPROC, Clear)                                                                                   \
    X(PFNGLENABLEPROC, Enable)                                                                                 \
    X(PFNGLDISABLEPROC, Disable)                                                                               \
    X(PFNGLBLENDFUNCPROC, BlendFunc)                                                                           \
    X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)                                                           \
    X(PFNGLDEPTHFUNCPROC, DepthFunc)                                                                           \
    X(PFNGLDEPTHMASKPROC, DepthMask)                                                                           \
    X(PFNGLCOLORMASKPROC, ColorMask)                                                                           \
    X(PFNGLCULLFACEPROC, CullFace)                                                                             \
    X(PFNGLFRONTFACEPROC, FrontFace)                                                                           \
    X(PFNGLPOLYGONOFFSETPROC, PolygonOffset)                                                                   \
    X(PFNGLCREATESHADERPROC, CreateShader)                                                                     \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                                                                     \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                                                                   \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                                                                       \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                                                             \
    X(PFNGLDELETESHADERPROC, DeleteShader)                                                                     \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                                                   \
    X(PFNGLATTACHSHADERPROC, AttachShader)                                                                     \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                                                                       \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                                                     \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                                                           \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                                                                         \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                                                   \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                                                         \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                                                                           \
    X(PFNGLUNIFORM1FPROC, Uniform1f)                                                                           \
    X(PFNGLUNIFORM2FPROC, Uniform2f)                                                                           \
    X(PFNGLUNIFORM3FPROC, Uniform3f)                                                                           \
    X(PFNGLUNIFORM4FPROC, Uniform4f)                                                                           \
    X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                                                             \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                                                                         \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                                                                         \
    X(PFNGLBUFFERDATAPROC, BufferData)                                                                         \
    X(PFNGLBUFFERSUBDATAPROC, BufferSubData)                                                                   \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                                                   \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                                                               \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                                               \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                                                         \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                                               \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                                                       \
    X(PFNGLVERTEXATTRIBDIVISORPROC, VertexAttribDivisor)                                                       \
    X(PFNGLDRAWARRAYSPROC, DrawArrays)                                                                         \
    X(PFNGLDRAWARRAYSINSTANCEDPROC, DrawArraysInstanced)                                                       \
    X(PFNGLDRAWELEMENTSINSTANCEDPROC, DrawElementsInstanced)                                                   \
    X(PFNGLGENTEXTURESPROC, GenTextures)                                                                       \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                                                                       \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                                                         \
    X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                                                                   \
    X(PFNGLCOPYTEXSUBIMAGE2DPROC, CopyTexSubImage2D)                                                           \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                                                   \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                                                 \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                                                   \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                                                                       \
    X(PFNGLGENERATEMIPMAPPROC, GenerateMipmap)                                                                 \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                                                               \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                                                               \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)                                                     \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                                                 \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                                                         \
    X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                                                             \
    X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                                                             \
    X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)                                                       \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)                                               \
    X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)                                                       \
    X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer)                                                               \
    X(PFNGLDRAWBUFFERSPROC, DrawBuffers)                                                                       \
    X(PFNGLREADBUFFERPROC, ReadBuffer)                                                                         \
    X(PFNGLREADPIXELSPROC, ReadPixels)                                                                         \
    X(PFNGLFINISHPROC, Finish)

// Members carry the GL names without the prefix, so a call reads api.Clear(...) rather than
// glClear(...). Program keeps a pointer to the Api it was given and uses it again in its
// destructor, so the table must stay at the same address and outlive the programs built from it.
// After a failed load() the table is only partly filled: entries before the missing one are set,
// the missing one is null, and those after it, like desktop and the two strings, keep their
// earlier values. Such a table should not be used for drawing.
struct Api {
// The macro brings its own semicolon because the list has no separators. The null initialiser
// gives entries that load() has not reached a known value instead of an indeterminate one. The
// macro is undefined right after use, so it does not leak into the files that include this header.
#define KB_GL_DECLARE(type, name) type name = nullptr;
    // Becomes one data member per list entry, in list order. The same order decides which function
    // load() names when several are missing: it stops at the first, so an error about one function
    // does not mean that the later ones were found.
    KB_GL_FUNCTIONS(KB_GL_DECLARE)
#undef KB_GL_DECLARE
    // True when the context is desktop GL (shaders then start with "#version 330 core").
    bool desktop = false;
    // The GL_VERSION text, or empty when the context returns none. load() derives desktop from it:
    // a text containing "OpenGL ES" gives false, while one such as "3.3.0" gives true. Changing
    // this string later does not change desktop.
    std::string version;
    // The GL_RENDERER text, or empty when the context returns none. In a browser build it is
    // replaced by the unmasked device name where the browser reveals one, so its wording depends
    // on the platform and on the browser's privacy choices. load() takes no decision from it.
    std::string renderer;
};

using GetProcAddress = void* (*)(const char* name);

// Loads every function; false with `error` naming the first missing one.
bool load(Api& api, GetProcAddress getProc, std::string& error);

} // namespace kb::gl
