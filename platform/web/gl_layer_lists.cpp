// The layer's client arrays, display lists, attribute stacks, raster
// position and bitmaps, and the queries.
#include <algorithm>
#include <cmath>

#include "platform/web/gl_layer.h"

namespace {

float ArrayValue(GLenum type, const unsigned char* p, int i)
{
    switch (type) {
    case GL_FLOAT: return reinterpret_cast<const float*>(p)[i];
    case GL_DOUBLE: return static_cast<float>(reinterpret_cast<const double*>(p)[i]);
    case GL_INT: return static_cast<float>(reinterpret_cast<const GLint*>(p)[i]);
    case GL_SHORT: return static_cast<float>(reinterpret_cast<const GLshort*>(p)[i]);
    case GL_UNSIGNED_BYTE: return reinterpret_cast<const GLubyte*>(p)[i] / 255.0f;
    default: return 0.0f;
    }
}

int TypeSize(GLenum type)
{
    switch (type) {
    case GL_DOUBLE: return 8;
    case GL_FLOAT:
    case GL_INT: return 4;
    case GL_SHORT: return 2;
    case GL_UNSIGNED_BYTE: return 1;
    default: return 0;
    }
}

}  // namespace

// ---- Client arrays ----

void CGlLayer::EnableClientState(GLenum array, bool on)
{
    if (array == GL_VERTEX_ARRAY)
        m_client.vertex.enabled = on;
    else if (array == GL_COLOR_ARRAY)
        m_client.color.enabled = on;
    else if (array != GL_NORMAL_ARRAY && array != GL_TEXTURE_COORD_ARRAY)
        Fail(GL_INVALID_ENUM);
}

void CGlLayer::VertexPointer(int size, GLenum type, int stride, const void* pointer)
{
    if (size < 2 || size > 4 || stride < 0) return Fail(GL_INVALID_VALUE);
    if (type != GL_FLOAT && type != GL_DOUBLE && type != GL_INT && type != GL_SHORT) return Fail(GL_INVALID_ENUM);
    m_client.vertex = {m_client.vertex.enabled, size, type, stride, pointer};
}

void CGlLayer::ColorPointer(int size, GLenum type, int stride, const void* pointer)
{
    if (size < 3 || size > 4 || stride < 0) return Fail(GL_INVALID_VALUE);
    if (type != GL_FLOAT && type != GL_DOUBLE && type != GL_UNSIGNED_BYTE) return Fail(GL_INVALID_ENUM);
    m_client.color = {m_client.color.enabled, size, type, stride, pointer};
}

// glArrayElement: the colour, then the vertex; in a display list the values
// as they are now.
void CGlLayer::ArrayElement(int index)
{
    const SArray& c = m_client.color;
    if (c.enabled && c.pointer != nullptr) {
        const int stride = c.stride != 0 ? c.stride : c.size * TypeSize(c.type);
        const auto* p = static_cast<const unsigned char*>(c.pointer) + static_cast<std::ptrdiff_t>(index) * stride;
        const float r = ArrayValue(c.type, p, 0), g = ArrayValue(c.type, p, 1), b = ArrayValue(c.type, p, 2);
        const float a = c.size == 4 ? ArrayValue(c.type, p, 3) : 1.0f;
        Do([=] { Color(r, g, b, a); });
    }
    const SArray& v = m_client.vertex;
    if (v.enabled && v.pointer != nullptr) {
        const int stride = v.stride != 0 ? v.stride : v.size * TypeSize(v.type);
        const auto* p = static_cast<const unsigned char*>(v.pointer) + static_cast<std::ptrdiff_t>(index) * stride;
        const float x = ArrayValue(v.type, p, 0), y = ArrayValue(v.type, p, 1);
        const float z = v.size >= 3 ? ArrayValue(v.type, p, 2) : 0.0f;
        const float w = v.size == 4 ? ArrayValue(v.type, p, 3) : 1.0f;
        Do([=] { Vertex(x, y, z, w); });
    }
}

void CGlLayer::DrawArrays(GLenum mode, int first, int count)
{
    if (count < 0 || first < 0) return Fail(GL_INVALID_VALUE);
    if (m_inBegin) return Fail(GL_INVALID_OPERATION);
    Do([=] { Begin(mode); });
    for (int i = 0; i < count; ++i) ArrayElement(first + i);
    Do([=] { End(); });
}

void CGlLayer::DrawElements(GLenum mode, int count, GLenum type, const void* indices)
{
    if (count < 0) return Fail(GL_INVALID_VALUE);
    if (type != GL_UNSIGNED_BYTE && type != GL_UNSIGNED_SHORT && type != GL_UNSIGNED_INT) return Fail(GL_INVALID_ENUM);
    if (m_inBegin) return Fail(GL_INVALID_OPERATION);
    if (indices == nullptr) return;
    Do([=] { Begin(mode); });
    for (int i = 0; i < count; ++i) {
        const int index = type == GL_UNSIGNED_BYTE    ? static_cast<const GLubyte*>(indices)[i]
                          : type == GL_UNSIGNED_SHORT ? static_cast<const GLushort*>(indices)[i]
                                                      : static_cast<int>(static_cast<const GLuint*>(indices)[i]);
        ArrayElement(index);
    }
    Do([=] { End(); });
}

// ---- Display lists ----

GLuint CGlLayer::GenLists(int range)
{
    if (range < 0) {
        Fail(GL_INVALID_VALUE);
        return 0;
    }
    if (range == 0 || range > MaxLists) return 0;
    // The first run of range names none of which is in use.
    GLuint base = 1;
    for (const auto& [name, list] : m_lists) {
        if (name >= base + static_cast<GLuint>(range)) break;
        if (name >= base) base = name + 1;
    }
    if (m_lists.size() + static_cast<std::size_t>(range) > static_cast<std::size_t>(MaxLists)) {
        Fail(GL_OUT_OF_MEMORY);
        return 0;
    }
    for (int i = 0; i < range; ++i) m_lists[base + static_cast<GLuint>(i)];  // named, empty
    return base;
}

void CGlLayer::DeleteLists(GLuint list, int range)
{
    if (range < 0) return Fail(GL_INVALID_VALUE);
    for (GLuint i = 0; i < static_cast<GLuint>(range); ++i) {
        const auto found = m_lists.find(list + i);
        if (found == m_lists.end()) continue;
        m_listCommands -= std::min(m_listCommands, found->second.size());
        m_lists.erase(found);
    }
}

void CGlLayer::NewList(GLuint list, GLenum mode)
{
    if (list == 0) return Fail(GL_INVALID_VALUE);
    if (mode != GL_COMPILE && mode != GL_COMPILE_AND_EXECUTE) return Fail(GL_INVALID_ENUM);
    if (m_compiling != 0 || m_inBegin) return Fail(GL_INVALID_OPERATION);
    if (m_lists.count(list) == 0 && m_lists.size() >= static_cast<std::size_t>(MaxLists)) return Fail(GL_OUT_OF_MEMORY);
    m_compiling = list;
    m_compileMode = mode;
    m_compiled.clear();
}

void CGlLayer::EndList()
{
    if (m_compiling == 0) return Fail(GL_INVALID_OPERATION);
    std::vector<std::function<void()>>& list = m_lists[m_compiling];
    m_listCommands -= std::min(m_listCommands, list.size());
    list = std::move(m_compiled);
    m_compiled.clear();
    m_compiling = 0;
}

void CGlLayer::CallList(GLuint list)
{
    if (m_listDepth >= MaxListNesting) return;
    const auto found = m_lists.find(list);
    if (found == m_lists.end()) return;
    ++m_listDepth;
    // A list may delete or redefine lists as it runs: run a copy.
    const std::vector<std::function<void()>> commands = found->second;
    for (const auto& command : commands) command();
    --m_listDepth;
}

// ---- Attribute stacks ----

void CGlLayer::PushAttrib(GLbitfield mask)
{
    if (m_attribStack.size() >= static_cast<std::size_t>(MaxAttribDepth)) return Fail(GL_STACK_OVERFLOW);
    m_attribStack.push_back({mask, m_state, m_stage});
}

void CGlLayer::PopAttrib()
{
    if (m_attribStack.empty()) return Fail(GL_STACK_UNDERFLOW);
    const SAttribFrame frame = std::move(m_attribStack.back());
    m_attribStack.pop_back();
    const SServerState& s = frame.state;
    const GLbitfield m = frame.mask;
    if (m & GL_CURRENT_BIT) {
        m_stage.CopyCurrentFrom(frame.stage);
        m_state.rasterValid = s.rasterValid;
        std::copy(s.raster, s.raster + 3, m_state.raster);
        m_state.rasterColor = s.rasterColor;
    }
    if (m & GL_ENABLE_BIT) {
        m_stage.CopyEnablesFrom(frame.stage);
        m_state.blend = s.blend;
        m_state.depthTest = s.depthTest;
        m_state.scissorTest = s.scissorTest;
        m_state.cull = s.cull;
        m_state.lineSmooth = s.lineSmooth;
        m_state.pointSmooth = s.pointSmooth;
        m_state.otherEnables = s.otherEnables;
    }
    if (m & GL_LIGHTING_BIT) {
        m_stage.CopyLightingFrom(frame.stage);
        m_state.shadeModel = s.shadeModel;
    }
    if (m & GL_LINE_BIT) {
        m_state.lineWidth = s.lineWidth;
        m_state.lineSmooth = s.lineSmooth;
    }
    if (m & GL_POINT_BIT) {
        m_state.pointSize = s.pointSize;
        m_state.pointSmooth = s.pointSmooth;
    }
    if (m & GL_POLYGON_BIT) {
        m_state.polygonFront = s.polygonFront;
        m_state.polygonBack = s.polygonBack;
        m_state.cull = s.cull;
        m_state.cullFace = s.cullFace;
    }
    if (m & GL_VIEWPORT_BIT) Viewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
    if (m & GL_PIXEL_MODE_BIT) std::copy(s.zoom, s.zoom + 2, m_state.zoom);
    if (m & GL_COLOR_BUFFER_BIT) {
        m_state.blend = s.blend;
        m_state.blendSource = s.blendSource;
        m_state.blendDestination = s.blendDestination;
        std::copy(s.clearColor, s.clearColor + 4, m_state.clearColor);
    }
    if (m & GL_DEPTH_BUFFER_BIT) m_state.depthTest = s.depthTest;
    if (m & GL_SCISSOR_BIT) {
        m_state.scissorTest = s.scissorTest;
        std::copy(s.scissor, s.scissor + 4, m_state.scissor);
    }
    if (m & GL_TRANSFORM_BIT) {
        MatrixMode(s.matrixMode);
        m_stage.CopyEnablesFrom(frame.stage);  // normalising is in this group too
    }
}

void CGlLayer::PushClientAttrib(GLbitfield mask)
{
    if (m_clientStack.size() >= static_cast<std::size_t>(MaxAttribDepth)) return Fail(GL_STACK_OVERFLOW);
    m_clientStack.push_back({mask, m_client});
}

void CGlLayer::PopClientAttrib()
{
    if (m_clientStack.empty()) return Fail(GL_STACK_UNDERFLOW);
    const SClientFrame frame = m_clientStack.back();
    m_clientStack.pop_back();
    if (frame.mask & GL_CLIENT_VERTEX_ARRAY_BIT) {
        m_client.vertex = frame.state.vertex;
        m_client.color = frame.state.color;
    }
    if (frame.mask & GL_CLIENT_PIXEL_STORE_BIT) {
        m_client.unpackAlignment = frame.state.unpackAlignment;
        m_client.unpackRowLength = frame.state.unpackRowLength;
        m_client.unpackSkipRows = frame.state.unpackSkipRows;
        m_client.unpackSkipPixels = frame.state.unpackSkipPixels;
        m_client.unpackLsbFirst = frame.state.unpackLsbFirst;
    }
}

// ---- Raster position and bitmaps ----

void CGlLayer::RasterPos(float x, float y, float z, float w)
{
    const SStageVertex v = m_stage.Process(x, y, z, w);
    const auto& c = v.clip;
    m_state.rasterValid = c[3] > 0.0f && std::abs(c[0]) <= c[3] && std::abs(c[1]) <= c[3] && std::abs(c[2]) <= c[3];
    if (!m_state.rasterValid) return;
    m_state.raster[0] = v.x;
    m_state.raster[1] = v.y;
    m_state.raster[2] = v.z;
    m_state.rasterColor = v.front;
}

std::vector<GLubyte> CGlLayer::UnpackBitmap(int width, int height, const GLubyte* bits) const
{
    std::vector<GLubyte> rows;
    if (width <= 0 || height <= 0 || bits == nullptr || width > 4096 || height > 4096) return rows;
    const int rowBytes = (width + 7) / 8;
    rows.assign(static_cast<std::size_t>(rowBytes) * height, 0);
    const int length = m_client.unpackRowLength > 0 ? m_client.unpackRowLength : width;
    const int a = m_client.unpackAlignment;
    const int stride = (length + 8 * a - 1) / (8 * a) * a;
    for (int j = 0; j < height; ++j) {
        const GLubyte* row = bits + static_cast<std::ptrdiff_t>(j + m_client.unpackSkipRows) * stride;
        for (int i = 0; i < width; ++i) {
            const int bit = i + m_client.unpackSkipPixels;
            const GLubyte byte = row[bit / 8];
            const bool on = m_client.unpackLsbFirst ? (byte >> (bit % 8)) & 1 : (byte >> (7 - bit % 8)) & 1;
            if (on) rows[static_cast<std::size_t>(j) * rowBytes + i / 8] |= static_cast<GLubyte>(0x80 >> (i % 8));
        }
    }
    return rows;
}

// The bitmap's set pixels become fragments of the raster colour and depth:
// one-pixel points at the pixel centres.
void CGlLayer::Bitmap(int width, int height, float xOrigin, float yOrigin, float xMove, float yMove,
                      const std::vector<GLubyte>& rows)
{
    if (!m_state.rasterValid) return;
    const int rowBytes = (width + 7) / 8;
    if (width > 0 && height > 0 && rows.size() == static_cast<std::size_t>(rowBytes) * height) {
        SRasterState s = RasterState(false);
        s.flat = false;
        s.pointSize = 1.0f;
        s.pointSmooth = false;
        const float vw = static_cast<float>(std::max(m_state.viewport[2], 1));
        const float vh = static_cast<float>(std::max(m_state.viewport[3], 1));
        const int left = static_cast<int>(std::floor(m_state.raster[0] - xOrigin));
        const int bottom = static_cast<int>(std::floor(m_state.raster[1] - yOrigin));
        GLdouble range[2];
        GetDoubles(GL_DEPTH_RANGE, range);
        const double span = range[1] - range[0];
        const float z = span != 0.0 ? static_cast<float>((2.0 * m_state.raster[2] - range[0] - range[1]) / span) : 0.0f;
        std::vector<SDrawVertex> points;
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i) {
                if (!(rows[static_cast<std::size_t>(j) * rowBytes + i / 8] & (0x80 >> (i % 8)))) continue;
                SDrawVertex d{};
                d.clip[0] = (left + i + 0.5f - m_state.viewport[0]) / vw * 2.0f - 1.0f;
                d.clip[1] = (bottom + j + 0.5f - m_state.viewport[1]) / vh * 2.0f - 1.0f;
                d.clip[2] = z;
                d.clip[3] = 1.0f;
                const SColor4& c = m_state.rasterColor;
                d.front[0] = d.back[0] = c.r;
                d.front[1] = d.back[1] = c.g;
                d.front[2] = d.back[2] = c.b;
                d.front[3] = d.back[3] = c.a;
                points.push_back(d);
            }
        if (!points.empty()) Emit(EDrawKind::Points, s, points.data(), static_cast<int>(points.size()));
    }
    m_state.raster[0] += xMove;
    m_state.raster[1] += yMove;
}

void CGlLayer::CopyPixels(int x, int y, int width, int height, GLenum type)
{
    if (width < 0 || height < 0) return Fail(GL_INVALID_VALUE);
    if (type != GL_COLOR) return;  // only colours are ever copied here
    if (!m_state.rasterValid || width == 0 || height == 0) return;
    Flush();
    m_target.CopyPixels(RasterState(false), x, y, width, height, static_cast<int>(std::floor(m_state.raster[0])),
                        static_cast<int>(std::floor(m_state.raster[1])));
}

// ---- Queries ----

void CGlLayer::GetIntegers(GLenum name, GLint* v)
{
    switch (name) {
    case GL_VIEWPORT: std::copy(m_state.viewport, m_state.viewport + 4, v); break;
    case GL_SCISSOR_BOX: std::copy(m_state.scissor, m_state.scissor + 4, v); break;
    case GL_MATRIX_MODE: v[0] = static_cast<GLint>(m_state.matrixMode); break;
    case GL_MAX_LIST_NESTING: v[0] = MaxListNesting; break;
    case GL_MAX_ATTRIB_STACK_DEPTH:
    case GL_MAX_CLIENT_ATTRIB_STACK_DEPTH: v[0] = MaxAttribDepth; break;
    case GL_MAX_LIGHTS: v[0] = CFixedFunction::MaxLights; break;
    case GL_MAX_MODELVIEW_STACK_DEPTH: v[0] = CFixedFunction::MaxModelviewDepth; break;
    case GL_MAX_PROJECTION_STACK_DEPTH: v[0] = CFixedFunction::MaxProjectionDepth; break;
    case GL_LIST_INDEX: v[0] = static_cast<GLint>(m_compiling); break;
    case GL_UNPACK_ALIGNMENT: v[0] = m_client.unpackAlignment; break;
    default: {
        GLdouble d[16] = {};
        GetDoubles(name, d);
        for (int i = 0; i < 16 && (i == 0 || d[i] != 0.0); ++i) v[i] = static_cast<GLint>(std::lround(d[i]));
    }
    }
}

void CGlLayer::GetDoubles(GLenum name, GLdouble* v)
{
    switch (name) {
    case GL_MODELVIEW_MATRIX:
    case GL_PROJECTION_MATRIX: {
        const SMatrix4& m = m_stage.Matrix(name == GL_MODELVIEW_MATRIX ? GL_MODELVIEW : GL_PROJECTION);
        std::copy(m.begin(), m.end(), v);
        break;
    }
    case GL_LINE_WIDTH: v[0] = m_state.lineWidth; break;
    case GL_POINT_SIZE: v[0] = m_state.pointSize; break;
    case GL_DEPTH_RANGE: v[0] = 0.0; v[1] = 1.0; break;
    case GL_CURRENT_RASTER_POSITION: std::copy(m_state.raster, m_state.raster + 3, v); v[3] = 1.0; break;
    case GL_VIEWPORT: std::copy(m_state.viewport, m_state.viewport + 4, v); break;
    default: Fail(GL_INVALID_ENUM);
    }
}

const GLubyte* CGlLayer::GetString(GLenum name)
{
    switch (name) {
    case GL_VENDOR: return reinterpret_cast<const GLubyte*>("Zelmora");
    case GL_RENDERER: return reinterpret_cast<const GLubyte*>("Zelmora OpenGL 1.x on WebGL 2");
    case GL_VERSION: return reinterpret_cast<const GLubyte*>("1.5 Zelmora");
    case GL_EXTENSIONS: return reinterpret_cast<const GLubyte*>("");
    default: Fail(GL_INVALID_ENUM); return nullptr;
    }
}
