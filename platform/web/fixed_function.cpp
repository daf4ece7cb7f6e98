/*
 * Keeps the current matrices, lights, materials, colour and normal as plain state, and works out a
 * finished vertex from them on demand. The setters only store, so the order of calls matters:
 * Process uses whatever is current when it runs, and Light uses the modelview matrix current when
 * it is called. Process takes a vertex through the modelview and projection matrices, hands the
 * eye-space position and normal to Lit once or twice when lighting is on, and finishes with the
 * viewport mapping. Rejected arguments go through Fail, which holds the first error until
 * TakeError collects it.
 */
#include "platform/web/fixed_function.h"

#include <algorithm>
#include <cmath>

#include "model/portable_math.h"

namespace {

// Element (row, column) sits at column * 4 + row, so a translation occupies elements 12 to 14.
constexpr SMatrix4 Identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr double Pi = 3.14159265358979323846;

using SVec3 = std::array<float, 3>;

float Dot(const SVec3& a, const SVec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A zero vector comes back unchanged instead of being divided by zero; its dot products are then
// 0, so it adds no diffuse light.
SVec3 Normalized(const SVec3& v)
{
    const float length = std::sqrt(Dot(v, v));
    if (length == 0.0f) return v;
    return {v[0] / length, v[1] / length, v[2] / length};
}

// Meant for finished colours: sums inside the lighting may pass 1 on the way, and clamping them
// earlier would change the result.
SColor4 Clamped(SColor4 c)
{
    auto clamp = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    return {clamp(c.r), clamp(c.g), clamp(c.b), clamp(c.a)};
}

SColor4 ColorFrom(const float* v) { return {v[0], v[1], v[2], v[3]}; }

// Product of two column-major matrices, a b.
SMatrix4 Product(const SMatrix4& a, const SMatrix4& b)
{
    SMatrix4 r{};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            // Row of a times column of b, so in a b it is b that reaches a vertex first.
            for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[column * 4 + k];
            r[column * 4 + row] = sum;
        }
    return r;
}

// The fourth component decides whether translation counts: with v[3] = 0 the elements 12 to 14
// drop out, which is how Light turns a direction without moving it.
std::array<float, 4> Apply(const SMatrix4& m, const std::array<float, 4>& v)
{
    std::array<float, 4> r{};
    for (int row = 0; row < 4; ++row)
        r[row] = m[row] * v[0] + m[4 + row] * v[1] + m[8 + row] * v[2] + m[12 + row] * v[3];
    return r;
}

// The inverse of the upper-left 3 x 3 of m, row-major (inverse[row][column]);
// false when it has none.
bool UpperInverse(const SMatrix4& m, double inverse[3][3])
{
    // The cofactors are differences of products, so they are taken in double to lose less to
    // cancellation than float would.
    auto at = [&](int row, int column) { return static_cast<double>(m[column * 4 + row]); };
    // These three cofactors serve twice: expanded along the first row they give the determinant,
    // and divided by it they are the first column of the inverse.
    const double c00 = at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1);
    const double c01 = at(1, 2) * at(2, 0) - at(1, 0) * at(2, 2);
    const double c02 = at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0);
    const double det = at(0, 0) * c00 + at(0, 1) * c01 + at(0, 2) * c02;
    // On failure the output array is left unwritten, so a caller must not read it. Process then
    // keeps the normal as it was given.
    if (det == 0.0 || !std::isfinite(det)) return false;
    inverse[0][0] = c00 / det;
    inverse[1][0] = c01 / det;
    inverse[2][0] = c02 / det;
    inverse[0][1] = (at(0, 2) * at(2, 1) - at(0, 1) * at(2, 2)) / det;
    inverse[1][1] = (at(0, 0) * at(2, 2) - at(0, 2) * at(2, 0)) / det;
    inverse[2][1] = (at(0, 1) * at(2, 0) - at(0, 0) * at(2, 1)) / det;
    inverse[0][2] = (at(0, 1) * at(1, 2) - at(0, 2) * at(1, 1)) / det;
    inverse[1][2] = (at(0, 2) * at(1, 0) - at(0, 0) * at(1, 2)) / det;
    inverse[2][2] = (at(0, 0) * at(1, 1) - at(0, 1) * at(1, 0)) / det;
    return true;
}

}  // namespace

// Each stack starts with one identity matrix and PopMatrix never removes the last, so back() on a
// stack always has an element to return.
CFixedFunction::CFixedFunction()
    : m_modelview{Identity}, m_projection{Identity}, m_texture{Identity}
{
    // GL_LIGHT0 alone starts with a white diffuse and specular colour.
    m_lights[0].diffuse = {1, 1, 1, 1};
    m_lights[0].specular = {1, 1, 1, 1};
}

GLenum CFixedFunction::TakeError()
{
    const GLenum e = m_error;
    m_error = GL_NO_ERROR;
    return e;
}

void CFixedFunction::Fail(GLenum error)
{
    // A later error does not replace one that is still waiting to be collected.
    if (m_error == GL_NO_ERROR) m_error = error;
}

void CFixedFunction::MatrixMode(GLenum mode)
{
    if (mode != GL_MODELVIEW && mode != GL_PROJECTION && mode != GL_TEXTURE) return Fail(GL_INVALID_ENUM);
    m_mode = mode;
}

// The stack that the matrix calls act on, chosen by m_mode; MatrixMode admits just the three modes
// told apart here.
std::vector<SMatrix4>& CFixedFunction::Stack()
{
    return m_mode == GL_PROJECTION ? m_projection : m_mode == GL_TEXTURE ? m_texture : m_modelview;
}

// Reads the top of the stack named by the argument, whatever the current mode is; a mode other
// than projection or texture gives the modelview. The reference points into a vector, so a later
// PushMatrix can invalidate it.
const SMatrix4& CFixedFunction::Matrix(GLenum mode) const
{
    const std::vector<SMatrix4>& stack = mode == GL_PROJECTION ? m_projection
                                         : mode == GL_TEXTURE  ? m_texture
                                                               : m_modelview;
    return stack.back();
}

void CFixedFunction::LoadIdentity() { Stack().back() = Identity; }

void CFixedFunction::LoadMatrix(const float* m) { std::copy(m, m + 16, Stack().back().begin()); }

// The new matrix goes on the right, so the latest call acts on the vertex first. After
// Translate(5, 0, 0) and Scale(2, 2, 2), x = 1 becomes 2 and then 7. Swapping the operands would
// reverse the effect of every sequence of matrix calls.
void CFixedFunction::Multiply(const SMatrix4& m) { Stack().back() = Product(Stack().back(), m); }

void CFixedFunction::MultMatrix(const float* m)
{
    SMatrix4 matrix;
    std::copy(m, m + 16, matrix.begin());
    Multiply(matrix);
}

void CFixedFunction::PushMatrix()
{
    std::vector<SMatrix4>& stack = Stack();
    // The depth counts the matrix already there, so 31 pushes fit on the modelview stack and the
    // 32nd overflows. The texture stack shares the projection limit.
    const std::size_t depth = m_mode == GL_MODELVIEW ? MaxModelviewDepth : MaxProjectionDepth;
    if (stack.size() >= depth) return Fail(GL_STACK_OVERFLOW);
    stack.push_back(stack.back());
}

void CFixedFunction::PopMatrix()
{
    std::vector<SMatrix4>& stack = Stack();
    // The bottom matrix stays, since the rest of the class reads back() without checking for an
    // empty stack.
    if (stack.size() <= 1) return Fail(GL_STACK_UNDERFLOW);
    stack.pop_back();
}

void CFixedFunction::Translate(float x, float y, float z)
{
    SMatrix4 m = Identity;
    m[12] = x;
    m[13] = y;
    m[14] = z;
    Multiply(m);
}

void CFixedFunction::Scale(float x, float y, float z)
{
    SMatrix4 m = Identity;
    m[0] = x;
    m[5] = y;
    m[10] = z;
    Multiply(m);
}

void CFixedFunction::Rotate(float degrees, float ax, float ay, float az)
{
    // The axis may have any length other than zero, as it is normalised here.
    const double length = std::sqrt(double(ax) * ax + double(ay) * ay + double(az) * az);
    if (length == 0.0) return;  // no axis: no rotation
    const double x = ax / length, y = ay / length, z = az / length;
    const double radians = degrees * Pi / 180.0;
    const double c = PortableCos(radians), s = PortableSin(radians), t = 1.0 - c;
    // The axis and angle matrix, written by rows. For 90 degrees about z, c = 0, s = 1 and t = 1,
    // so the first column is (0, 1, 0) and the x axis turns onto the y axis.
    const double r[3][3] = {{x * x * t + c, x * y * t - z * s, x * z * t + y * s},
                            {y * x * t + z * s, y * y * t + c, y * z * t - x * s},
                            {x * z * t - y * s, y * z * t + x * s, z * z * t + c}};
    SMatrix4 m = Identity;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) m[column * 4 + row] = static_cast<float>(r[row][column]);
    Multiply(m);
}

void CFixedFunction::Frustum(double l, double r, double b, double t, double n, double f)
{
    // These checks keep each divisor below away from zero. Both distances must be positive here,
    // while Ortho also takes zero and negative ones.
    if (n <= 0.0 || f <= 0.0 || l == r || b == t || n == f) return Fail(GL_INVALID_VALUE);
    SMatrix4 m{};
    m[0] = static_cast<float>(2.0 * n / (r - l));
    m[5] = static_cast<float>(2.0 * n / (t - b));
    m[8] = static_cast<float>((r + l) / (r - l));
    m[9] = static_cast<float>((t + b) / (t - b));
    m[10] = static_cast<float>(-(f + n) / (f - n));
    // Makes clip w equal to -z of the eye, which gives the perspective division. With n = 1 and f
    // = 3, m[10] is -2 and m[14] is -3: z = -1 gives -1 / 1 = -1, and z = -3 gives 3 / 3 = 1.
    m[11] = -1.0f;
    m[14] = static_cast<float>(-2.0 * f * n / (f - n));
    Multiply(m);
}

void CFixedFunction::Ortho(double l, double r, double b, double t, double n, double f)
{
    if (l == r || b == t || n == f) return Fail(GL_INVALID_VALUE);
    SMatrix4 m = Identity;
    // Scale and offset map each range onto -1 to 1. With l = 0 and r = 800, x = 800 gives 800 * 2
    // / 800 - 1 = 1 and x = 0 gives -1.
    m[0] = static_cast<float>(2.0 / (r - l));
    m[5] = static_cast<float>(2.0 / (t - b));
    m[10] = static_cast<float>(-2.0 / (f - n));
    m[12] = static_cast<float>(-(r + l) / (r - l));
    m[13] = static_cast<float>(-(t + b) / (t - b));
    m[14] = static_cast<float>(-(f + n) / (f - n));
    Multiply(m);
}

void CFixedFunction::Viewport(int x, int y, int width, int height)
{
    // A zero size is accepted; a negative one leaves the old viewport in place.
    if (width < 0 || height < 0) return Fail(GL_INVALID_VALUE);
    m_viewport[0] = x;
    m_viewport[1] = y;
    m_viewport[2] = width;
    m_viewport[3] = height;
}

void CFixedFunction::DepthRange(double nearZ, double farZ)
{
    // Each end is clamped by itself and near may exceed far, which reverses the direction of
    // depth.
    m_near = std::clamp(nearZ, 0.0, 1.0);
    m_far = std::clamp(farZ, 0.0, 1.0);
}

bool CFixedFunction::SetEnabled(GLenum capability, bool on)
{
    // The light names are consecutive values, so the offset from GL_LIGHT0 is the index; the range
    // check keeps it inside m_lights.
    if (capability >= GL_LIGHT0 && capability < GL_LIGHT0 + MaxLights) {
        m_lights[capability - GL_LIGHT0].enabled = on;
        return true;
    }
    switch (capability) {
    case GL_LIGHTING: m_lighting = on; return true;
    case GL_NORMALIZE: m_normalize = on; return true;
    case GL_RESCALE_NORMAL: m_rescaleNormal = on; return true;
    case GL_COLOR_MATERIAL:
        m_colorMaterial = on;
        if (on) Color(m_color.r, m_color.g, m_color.b, m_color.a);  // the material takes the colour at once
        return true;
    // False is no error here: it tells CGlLayer::Enable that the capability belongs to its own
    // state.
    default: return false;
    }
}

bool CFixedFunction::IsEnabled(GLenum capability) const
{
    if (capability >= GL_LIGHT0 && capability < GL_LIGHT0 + MaxLights) return m_lights[capability - GL_LIGHT0].enabled;
    switch (capability) {
    case GL_LIGHTING: return m_lighting;
    case GL_NORMALIZE: return m_normalize;
    case GL_RESCALE_NORMAL: return m_rescaleNormal;
    case GL_COLOR_MATERIAL: return m_colorMaterial;
    default: return false;
    }
}

void CFixedFunction::Light(GLenum light, GLenum name, const float* v)
{
    if (light < GL_LIGHT0 || light >= GL_LIGHT0 + MaxLights) return Fail(GL_INVALID_ENUM);
    SLight& l = m_lights[light - GL_LIGHT0];
    // Position and spot direction are transformed now and not again in Process. Changing the
    // modelview later leaves the light where it is, so a light fixed in the scene has to be set
    // after the viewing transformation.
    const SMatrix4& mv = m_modelview.back();
    switch (name) {
    case GL_AMBIENT: l.ambient = ColorFrom(v); break;
    case GL_DIFFUSE: l.diffuse = ColorFrom(v); break;
    case GL_SPECULAR: l.specular = ColorFrom(v); break;
    case GL_POSITION: l.position = Apply(mv, {v[0], v[1], v[2], v[3]}); break;  // kept in eye coordinates
    case GL_SPOT_DIRECTION: {
        const std::array<float, 4> d = Apply(mv, {v[0], v[1], v[2], 0.0f});
        l.spotDirection = {d[0], d[1], d[2]};
        break;
    }
    case GL_SPOT_EXPONENT:
        if (v[0] < 0.0f || v[0] > 128.0f) return Fail(GL_INVALID_VALUE);
        l.spotExponent = v[0];
        break;
    case GL_SPOT_CUTOFF:
        // 180 stands for a light without a cone and is the one value allowed above 90. Lit
        // compares with it exactly, so it has to be stored unaltered.
        if ((v[0] < 0.0f || v[0] > 90.0f) && v[0] != 180.0f) return Fail(GL_INVALID_VALUE);
        l.spotCutoff = v[0];
        break;
    case GL_CONSTANT_ATTENUATION:
    case GL_LINEAR_ATTENUATION:
    case GL_QUADRATIC_ATTENUATION:
        // Refused before the assignment, so a negative factor leaves the light as it was.
        if (v[0] < 0.0f) return Fail(GL_INVALID_VALUE);
        (name == GL_CONSTANT_ATTENUATION ? l.constant : name == GL_LINEAR_ATTENUATION ? l.linear : l.quadratic) = v[0];
        break;
    default: Fail(GL_INVALID_ENUM);
    }
}

void CFixedFunction::LightModel(GLenum name, const float* v)
{
    switch (name) {
    case GL_LIGHT_MODEL_AMBIENT: m_modelAmbient = ColorFrom(v); break;
    case GL_LIGHT_MODEL_LOCAL_VIEWER: m_localViewer = v[0] != 0.0f; break;
    case GL_LIGHT_MODEL_TWO_SIDE: m_twoSide = v[0] != 0.0f; break;
    default: Fail(GL_INVALID_ENUM);
    }
}

void CFixedFunction::Material(GLenum face, GLenum name, const float* v)
{
    if (face != GL_FRONT && face != GL_BACK && face != GL_FRONT_AND_BACK) return Fail(GL_INVALID_ENUM);
    // Checked ahead of the loop, so a bad shininess changes neither face.
    if (name == GL_SHININESS && (v[0] < 0.0f || v[0] > 128.0f)) return Fail(GL_INVALID_VALUE);
    // One loop serves the three face arguments: the face not named is skipped, and
    // GL_FRONT_AND_BACK skips neither.
    for (SMaterialFace* m : {&m_front, &m_back}) {
        if ((m == &m_front && face == GL_BACK) || (m == &m_back && face == GL_FRONT)) continue;
        switch (name) {
        case GL_AMBIENT: m->ambient = ColorFrom(v); break;
        case GL_DIFFUSE: m->diffuse = ColorFrom(v); break;
        case GL_SPECULAR: m->specular = ColorFrom(v); break;
        case GL_EMISSION: m->emission = ColorFrom(v); break;
        case GL_SHININESS: m->shininess = v[0]; break;
        case GL_AMBIENT_AND_DIFFUSE: m->ambient = m->diffuse = ColorFrom(v); break;
        default: return Fail(GL_INVALID_ENUM);
        }
    }
}

void CFixedFunction::ColorMaterial(GLenum face, GLenum mode)
{
    if (face != GL_FRONT && face != GL_BACK && face != GL_FRONT_AND_BACK) return Fail(GL_INVALID_ENUM);
    if (mode != GL_EMISSION && mode != GL_AMBIENT && mode != GL_DIFFUSE && mode != GL_SPECULAR &&
        mode != GL_AMBIENT_AND_DIFFUSE)
        return Fail(GL_INVALID_ENUM);
    m_colorMaterialFace = face;
    m_colorMaterialMode = mode;
    // A changed face or mode takes effect at once with the current colour, without waiting for the
    // next Color call.
    if (m_colorMaterial) Color(m_color.r, m_color.g, m_color.b, m_color.a);
}

void CFixedFunction::Color(float r, float g, float b, float a)
{
    // Stored unclamped; Process clamps it when lighting is off, and the material receives it as
    // given.
    m_color = {r, g, b, a};
    // With colour material on, the current colour goes on updating the
    // material it tracks.
    if (m_colorMaterial) {
        const float c[4] = {r, g, b, a};
        // The tracking is a side effect of setting a colour, so whatever Material reports is
        // discarded and the error that stood before is put back.
        const GLenum saved = m_error;
        Material(m_colorMaterialFace, m_colorMaterialMode, c);
        m_error = saved;
    }
}

void CFixedFunction::Normal(float x, float y, float z) { m_normal = {x, y, z}; }

// Lights one face at v, with the normal n, both in eye coordinates. The sum starts from emission
// and the global ambient light, then each enabled light adds its share. Alpha comes from the
// material's diffuse colour alone, and no light changes it.
SColor4 CFixedFunction::Lit(const SMaterialFace& m, const SVec3& v, const SVec3& n) const
{
    SColor4 c{m.emission.r + m.ambient.r * m_modelAmbient.r, m.emission.g + m.ambient.g * m_modelAmbient.g,
              m.emission.b + m.ambient.b * m_modelAmbient.b, m.diffuse.a};
    for (const SLight& l : m_lights) {
        if (!l.enabled) continue;
        SVec3 toLight;
        float attenuation = 1.0f;
        // A nonzero w means a light at a place, with a distance to fade over. With w = 0 the
        // position is a direction, the same for all vertices, and attenuation stays 1.
        if (l.position[3] != 0.0f) {
            const SVec3 p{l.position[0] / l.position[3], l.position[1] / l.position[3], l.position[2] / l.position[3]};
            const SVec3 d{p[0] - v[0], p[1] - v[1], p[2] - v[2]};
            const float distance = std::sqrt(Dot(d, d));
            // With constant 1, linear 0 and quadratic 0.25, a vertex 2 units away gets 1 / (1 + 1)
            // = 0.5 of the light.
            attenuation = 1.0f / (l.constant + l.linear * distance + l.quadratic * distance * distance);
            toLight = Normalized(d);
        } else {
            toLight = Normalized({l.position[0], l.position[1], l.position[2]});
        }
        float spot = 1.0f;
        if (l.spotCutoff != 180.0f) {
            const SVec3 fromLight{-toLight[0], -toLight[1], -toLight[2]};
            // Cosine of the angle between the spot's axis and the ray to the vertex. A cutoff of
            // 60 degrees gives a limit of 0.5, so a vertex 45 degrees off the axis (about 0.707)
            // is inside, and an exponent of 2 leaves it about half the light.
            const float s = Dot(fromLight, Normalized(l.spotDirection));
            spot = s >= static_cast<float>(PortableCos(l.spotCutoff * Pi / 180.0))
                       ? static_cast<float>(PortablePow(std::max(s, 0.0f), l.spotExponent))
                       : 0.0f;
        }
        const float factor = attenuation * spot;
        if (factor == 0.0f) continue;
        const float diffuse = std::max(Dot(n, toLight), 0.0f);
        float specular = 0.0f;
        // A surface turned away from the light gets no highlight; the half vector alone could
        // still give one there.
        if (diffuse != 0.0f) {
            // Without a local viewer the eye is taken to be infinitely far along +z, so the
            // direction is the same for all vertices.
            const SVec3 toEye = m_localViewer ? Normalized({-v[0], -v[1], -v[2]}) : SVec3{0.0f, 0.0f, 1.0f};
            const SVec3 h = Normalized({toLight[0] + toEye[0], toLight[1] + toEye[1], toLight[2] + toEye[2]});
            specular = static_cast<float>(PortablePow(std::max(Dot(n, h), 0.0f), m.shininess));
        }
        // Attenuation and spot scale the light's ambient part too, not just the diffuse and
        // specular parts.
        c.r += factor * (m.ambient.r * l.ambient.r + diffuse * m.diffuse.r * l.diffuse.r +
                         specular * m.specular.r * l.specular.r);
        c.g += factor * (m.ambient.g * l.ambient.g + diffuse * m.diffuse.g * l.diffuse.g +
                         specular * m.specular.g * l.specular.g);
        c.b += factor * (m.ambient.b * l.ambient.b + diffuse * m.diffuse.b * l.diffuse.b +
                         specular * m.specular.b * l.specular.b);
    }
    return Clamped(c);
}

SStageVertex CFixedFunction::Process(float x, float y, float z, float w) const
{
    SStageVertex out;
    const SMatrix4& mv = m_modelview.back();
    // Kept apart from the projection because the lighting needs the eye coordinates.
    const std::array<float, 4> eye = Apply(mv, {x, y, z, w});
    out.clip = Apply(m_projection.back(), eye);

    if (m_lighting) {
        const SVec3 v{eye[0] / eye[3], eye[1] / eye[3], eye[2] / eye[3]};
        // The normal goes through the inverse transpose of the modelview.
        SVec3 n = m_normal;
        double inverse[3][3];
        if (UpperInverse(mv, inverse)) {
            SVec3 t{};
            // Summing down a column of the inverse multiplies by its transpose. Under a scale of 2
            // in x, the normal (1, 0, 0) becomes (0.5, 0, 0), which keeps normals perpendicular to
            // stretched surfaces.
            for (int j = 0; j < 3; ++j)
                t[j] = static_cast<float>(m_normal[0] * inverse[0][j] + m_normal[1] * inverse[1][j] +
                                          m_normal[2] * inverse[2][j]);
            n = t;
            if (m_rescaleNormal && !m_normalize) {
                // Undoes a uniform scale with one factor. At scale 2 the third row of the inverse
                // is (0, 0, 0.5), so f = 2 brings a unit normal back to length 1. It is skipped
                // under GL_NORMALIZE, which sets the length anyway.
                const double f = 1.0 / std::sqrt(inverse[2][0] * inverse[2][0] + inverse[2][1] * inverse[2][1] +
                                                 inverse[2][2] * inverse[2][2]);
                n = {static_cast<float>(n[0] * f), static_cast<float>(n[1] * f), static_cast<float>(n[2] * f)};
            }
        }
        if (m_normalize) n = Normalized(n);
        out.front = Lit(m_front, v, n);
        // The back face sees the opposite normal and its own material. With one-sided lighting
        // both faces carry the front colour, so a consumer can pick by facing in either case.
        out.back = m_twoSide ? Lit(m_back, v, {-n[0], -n[1], -n[2]}) : out.front;
    } else {
        out.front = out.back = Clamped(m_color);
    }

    // A clip w of 0 has no window position; the zero factor avoids the division and puts the
    // vertex at the viewport's centre. The clip coordinates remain as computed.
    const float invW = out.clip[3] != 0.0f ? 1.0f / out.clip[3] : 0.0f;
    // Maps -1 to 1 onto the viewport: with x = 0 and width 800, a divided x of 0.5 lands at 1.5 *
    // 0.5 * 800 = 600.
    out.x = m_viewport[0] + (out.clip[0] * invW + 1.0f) * 0.5f * m_viewport[2];
    out.y = m_viewport[1] + (out.clip[1] * invW + 1.0f) * 0.5f * m_viewport[3];
    out.z = static_cast<float>((m_far - m_near) * 0.5 * (out.clip[2] * invW) + (m_far + m_near) * 0.5);
    return out;
}
