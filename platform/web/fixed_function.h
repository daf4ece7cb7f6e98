// The vertex stage of OpenGL 1.x's fixed-function pipeline as OpenGL 1.5
// defines it: the matrix stacks (section 2.11), the lighting
// equation with materials, colour material and the light model (2.14.1), and
// the perspective division and viewport transformation (2.11.1). The web
// build's OpenGL layer runs it on the processor, so that WebGL 2 only
// rasterises what this stage hands it, in window coordinates.
#pragma once

#include <GL/gl.h>

#include <array>
#include <vector>

using SMatrix4 = std::array<float, 16>;  // column-major, as OpenGL keeps matrices

struct SColor4 {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
};

// One vertex out of the stage: clip coordinates (for clipping), window
// coordinates and the colours for a front and a back face.
struct SStageVertex {
    std::array<float, 4> clip{};
    float x = 0.0f, y = 0.0f, z = 0.0f;  // window coordinates; z in the depth range
    SColor4 front;
    SColor4 back;
};

class CFixedFunction {
public:
    CFixedFunction();

    // Errors as glGetError reports them: the first one since the last call.
    GLenum TakeError();

    // Matrices (glMatrixMode and the calls that act on the current matrix).
    void MatrixMode(GLenum mode);
    void LoadIdentity();
    void LoadMatrix(const float* m);
    void MultMatrix(const float* m);
    void PushMatrix();
    void PopMatrix();
    void Translate(float x, float y, float z);
    void Rotate(float degrees, float x, float y, float z);
    void Scale(float x, float y, float z);
    void Frustum(double left, double right, double bottom, double top, double nearZ, double farZ);
    void Ortho(double left, double right, double bottom, double top, double nearZ, double farZ);
    const SMatrix4& Matrix(GLenum mode) const;

    void Viewport(int x, int y, int width, int height);
    void DepthRange(double nearZ, double farZ);

    // Capabilities this stage reads (lighting, lights, normalising, colour
    // material); true when the capability is one of them.
    bool SetEnabled(GLenum capability, bool on);
    bool IsEnabled(GLenum capability) const;

    void Light(GLenum light, GLenum name, const float* values);
    void LightModel(GLenum name, const float* values);
    void Material(GLenum face, GLenum name, const float* values);
    void ColorMaterial(GLenum face, GLenum mode);

    // The current colour and normal.
    void Color(float r, float g, float b, float a);
    void Normal(float x, float y, float z);
    SColor4 CurrentColor() const { return m_color; }

    // One vertex (object coordinates) with the current colour and normal.
    SStageVertex Process(float x, float y, float z, float w = 1.0f) const;

    // For glPushAttrib/glPopAttrib: the lighting group (lights, materials,
    // the light model, colour material and the lighting enables), the
    // enables this stage reads, and the current colour and normal.
    void CopyLightingFrom(const CFixedFunction& other);
    void CopyEnablesFrom(const CFixedFunction& other);
    void CopyCurrentFrom(const CFixedFunction& other);

    static constexpr int MaxLights = 8;
    static constexpr int MaxModelviewDepth = 32;
    static constexpr int MaxProjectionDepth = 4;

private:
    struct SLight {
        SColor4 ambient{0, 0, 0, 1};
        SColor4 diffuse{0, 0, 0, 1};
        SColor4 specular{0, 0, 0, 1};
        std::array<float, 4> position{0, 0, 1, 0};  // eye coordinates
        std::array<float, 3> spotDirection{0, 0, -1};
        float spotExponent = 0.0f;
        float spotCutoff = 180.0f;
        float constant = 1.0f, linear = 0.0f, quadratic = 0.0f;
        bool enabled = false;
    };
    struct SMaterialFace {
        SColor4 ambient{0.2f, 0.2f, 0.2f, 1.0f};
        SColor4 diffuse{0.8f, 0.8f, 0.8f, 1.0f};
        SColor4 specular{0, 0, 0, 1};
        SColor4 emission{0, 0, 0, 1};
        float shininess = 0.0f;
    };

    std::vector<SMatrix4>& Stack();
    void Multiply(const SMatrix4& m);
    void Fail(GLenum error);
    SColor4 Lit(const SMaterialFace& material, const std::array<float, 3>& eye, const std::array<float, 3>& normal) const;

    GLenum m_error = GL_NO_ERROR;
    GLenum m_mode = GL_MODELVIEW;
    std::vector<SMatrix4> m_modelview;
    std::vector<SMatrix4> m_projection;
    std::vector<SMatrix4> m_texture;
    int m_viewport[4] = {0, 0, 0, 0};
    double m_near = 0.0, m_far = 1.0;

    bool m_lighting = false;
    bool m_normalize = false;
    bool m_rescaleNormal = false;
    bool m_colorMaterial = false;
    GLenum m_colorMaterialFace = GL_FRONT_AND_BACK;
    GLenum m_colorMaterialMode = GL_AMBIENT_AND_DIFFUSE;
    std::array<SLight, MaxLights> m_lights;
    SColor4 m_modelAmbient{0.2f, 0.2f, 0.2f, 1.0f};
    bool m_localViewer = false;
    bool m_twoSide = false;
    SMaterialFace m_front, m_back;

    SColor4 m_color{1, 1, 1, 1};
    std::array<float, 3> m_normal{0, 0, 1};
};
