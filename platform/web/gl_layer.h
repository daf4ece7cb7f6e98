// OpenGL 1.x as the renderer calls it, above a target that only rasterises
// (WebGL 2 in the browser). The vertex stage is CFixedFunction; this layer
// keeps the rest of the state machine as OpenGL 1.5 defines
// it: begin/end and the primitives' assembly (quads, quad strips and
// polygons become triangles that keep the flat-shading vertex last), vertex
// and colour arrays, display lists, the attribute and client attribute
// stacks, raster position and glBitmap, point sizes, wide lines (as
// rectangles: WebGL draws lines one pixel wide only), polygon modes, and the
// state the target reads (blending, depth, scissor, culling, viewport).
#pragma once

#include <GL/gl.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/web/fixed_function.h"

// One vertex as the target takes it: clip coordinates and the colours of a
// front and a back face (lines and points use the front one); for a smooth
// line's rectangle, the segment's ends in window coordinates.
struct SDrawVertex {
    float clip[4];
    float front[4];
    float back[4];
    float line[4];
};

enum class EDrawKind { Triangles, Lines, Points };

// What the target needs to rasterise a batch.
struct SRasterState {
    int viewport[4] = {0, 0, 0, 0};
    float depthRange[2] = {0.0f, 1.0f};
    bool blend = false;
    GLenum blendSource = GL_ONE, blendDestination = GL_ZERO;
    bool depthTest = false;
    bool scissorTest = false;
    int scissor[4] = {0, 0, 0, 0};
    bool cull = false;
    GLenum cullFace = GL_BACK;
    bool flat = false;
    float pointSize = 1.0f;
    bool pointSmooth = false;
    // Triangles that are a smooth line's rectangle: each fragment's coverage
    // of a line this wide.
    bool lineSmooth = false;
    float lineWidth = 1.0f;
    bool operator==(const SRasterState& o) const;
};

class IRasterTarget {
public:
    virtual ~IRasterTarget() = default;
    virtual void Draw(EDrawKind kind, const SRasterState& state, const std::vector<SDrawVertex>& vertices) = 0;
    // glClear of the colour (to colour) and depth buffers as mask asks,
    // within the scissor box when the state's scissor test is on.
    virtual void Clear(GLbitfield mask, const SRasterState& state, const float colour[4]) = 0;
    // The rectangle of width x height at (x, y) copied to (toX, toY), window
    // coordinates, as glCopyPixels with a zoom of 1 copies colours.
    virtual void CopyPixels(const SRasterState& state, int x, int y, int width, int height, int toX, int toY) = 0;
};

class CGlLayer {
public:
    explicit CGlLayer(IRasterTarget& target);

    // Sends what is gathered to the target (before the picture is shown).
    void Flush();

    GLenum TakeError();
    CFixedFunction& Stage() { return m_stage; }

    // State.
    void Enable(GLenum capability, bool on);
    bool IsEnabled(GLenum capability) const;
    void BlendFunc(GLenum source, GLenum destination);
    void ShadeModel(GLenum mode);
    void PolygonMode(GLenum face, GLenum mode);
    void CullFace(GLenum face);
    void LineWidth(float width);
    void PointSize(float size);
    void Scissor(int x, int y, int width, int height);
    void Viewport(int x, int y, int width, int height);
    void ClearColor(float r, float g, float b, float a);
    void Clear(GLbitfield mask);
    void PixelStore(GLenum name, int value);
    void PixelZoom(float x, float y);
    void MatrixMode(GLenum mode);

    // Every call that goes into a display list goes through here: kept in the
    // list being compiled, and true when it is to be executed now as well.
    bool Record(const std::function<void()>& command);
    template <class F>
    void Do(const F& command)
    {
        if (Record(command)) command();
    }

    void Begin(GLenum mode);
    void Vertex(float x, float y, float z, float w = 1.0f);
    void End();
    void Color(float r, float g, float b, float a);
    void Normal(float x, float y, float z);

    // Client arrays.
    void EnableClientState(GLenum array, bool on);
    void VertexPointer(int size, GLenum type, int stride, const void* pointer);
    void ColorPointer(int size, GLenum type, int stride, const void* pointer);
    void DrawArrays(GLenum mode, int first, int count);
    void DrawElements(GLenum mode, int count, GLenum type, const void* indices);

    // Display lists.
    GLuint GenLists(int range);
    void DeleteLists(GLuint list, int range);
    void NewList(GLuint list, GLenum mode);
    void EndList();
    void CallList(GLuint list);

    // Attribute stacks.
    void PushAttrib(GLbitfield mask);
    void PopAttrib();
    void PushClientAttrib(GLbitfield mask);
    void PopClientAttrib();

    void RasterPos(float x, float y, float z, float w = 1.0f);
    // glBitmap is these two: the bits as the pixel store unpacks them (rows
    // of (width + 7) / 8 bytes, the leftmost pixel in the top bit), which is
    // also what a display list keeps, then the drawing.
    std::vector<GLubyte> UnpackBitmap(int width, int height, const GLubyte* bits) const;
    void Bitmap(int width, int height, float xOrigin, float yOrigin, float xMove, float yMove,
                const std::vector<GLubyte>& rows);
    void CopyPixels(int x, int y, int width, int height, GLenum type);

    void GetIntegers(GLenum name, GLint* values);
    void GetDoubles(GLenum name, GLdouble* values);
    const GLubyte* GetString(GLenum name);

    static constexpr int MaxAttribDepth = 16;
    static constexpr int MaxListNesting = 64;
    // Bounds on what display lists hold, so that no caller exhausts memory.
    static constexpr std::size_t MaxListCommands = 1u << 22;
    static constexpr int MaxLists = 1 << 16;
    static constexpr float MaxPointSize = 256.0f;
    static constexpr float MaxLineWidth = 256.0f;

private:
    struct SServerState {
        bool blend = false, depthTest = false, scissorTest = false, cull = false;
        bool lineSmooth = false, pointSmooth = false;
        std::set<GLenum> otherEnables;
        GLenum blendSource = GL_ONE, blendDestination = GL_ZERO;
        GLenum shadeModel = GL_SMOOTH;
        GLenum polygonFront = GL_FILL, polygonBack = GL_FILL;
        GLenum cullFace = GL_BACK;
        float lineWidth = 1.0f, pointSize = 1.0f;
        int scissor[4] = {0, 0, 0, 0};
        int viewport[4] = {0, 0, 0, 0};
        float clearColor[4] = {0, 0, 0, 0};
        float zoom[2] = {1.0f, 1.0f};
        GLenum matrixMode = GL_MODELVIEW;
        bool rasterValid = true;
        float raster[3] = {0, 0, 0};
        SColor4 rasterColor{1, 1, 1, 1};
    };
    struct SArray {
        bool enabled = false;
        int size = 4;
        GLenum type = GL_FLOAT;
        int stride = 0;
        const void* pointer = nullptr;
    };
    struct SClientState {
        SArray vertex, color;
        int unpackAlignment = 4, unpackRowLength = 0, unpackSkipRows = 0, unpackSkipPixels = 0;
        bool unpackLsbFirst = false;
    };
    struct SAttribFrame {
        GLbitfield mask;
        SServerState state;
        CFixedFunction stage;
    };
    struct SClientFrame {
        GLbitfield mask;
        SClientState state;
    };

    void Fail(GLenum error);
    SRasterState RasterState(bool cull) const;
    void Emit(EDrawKind kind, const SRasterState& state, const SDrawVertex* vertices, int count);
    void EmitTriangle(const SStageVertex& a, const SStageVertex& b, const SStageVertex& c);
    void EmitPolygonOutline(const std::vector<const SStageVertex*>& corners, bool closed);
    void EmitLine(const SStageVertex& a, const SStageVertex& b);
    void EmitPoint(const SStageVertex& v);
    void AssembleFaces(const std::vector<const SStageVertex*>& polygon);
    void ArrayElement(int index);
    float PixelWidth(float width) const;

    IRasterTarget& m_target;
    CFixedFunction m_stage;
    SServerState m_state;
    SClientState m_client;
    GLenum m_error = GL_NO_ERROR;

    bool m_inBegin = false;
    GLenum m_mode = GL_POINTS;
    std::vector<SStageVertex> m_vertices;

    std::map<GLuint, std::vector<std::function<void()>>> m_lists;
    GLuint m_compiling = 0;
    GLenum m_compileMode = GL_COMPILE;
    std::vector<std::function<void()>> m_compiled;
    int m_listDepth = 0;
    std::size_t m_listCommands = 0;

    std::vector<SAttribFrame> m_attribStack;
    std::vector<SClientFrame> m_clientStack;

    EDrawKind m_batchKind = EDrawKind::Triangles;
    SRasterState m_batchState;
    std::vector<SDrawVertex> m_batch;
};
