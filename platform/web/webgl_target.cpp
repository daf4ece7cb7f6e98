// The raster target on WebGL 2: batches of clip-space vertices with a front
// and a back colour (chosen by gl_FrontFacing), flat or smooth, and the state
// a batch names. A smooth point is the disc of its size (the pixels whose
// centres it holds, without weighting its edge, as Mesa draws it); a smooth
// line's rectangle weights each fragment by its coverage.
#include <emscripten.h>

#include "platform/web/web_gl_context.h"

namespace {

// Draws the OpenGL layer's batches with WebGL 2, with the JavaScript half in EM_JS functions and
// the C++ half in a raster target that calls them. CreateWebGlContext runs zgl_create once, which
// leaves the context, two shader programs, a vertex buffer and a copy texture in Module.zgl, and
// then builds the target and the layer above it. From then on each target call first sends the
// batch's state through zgl_state and then draws, clears or copies. Those functions read
// Module.zgl without checking it, so creation has to succeed before any of them runs.
EM_JS(int, zgl_create, (), {
    const canvas = document.getElementById('canvas');
    const gl = canvas && canvas.getContext('webgl2', {antialias: false, alpha: false, depth: true, stencil: false,
                                                     preserveDrawingBuffer: true, premultipliedAlpha: false});
    if (!gl) return 0;
    const vs = (flat) => '#version 300 es\n' +
        'in vec4 aClip; in vec4 aFront; in vec4 aBack; in vec4 aLine; uniform float uSprite;\n' +
        flat + 'out vec4 vFront; ' + flat + 'out vec4 vBack; flat out vec4 vLine;\n' +
        'void main() { gl_Position = aClip; vFront = aFront; vBack = aBack; vLine = aLine; gl_PointSize = uSprite; }\n';
    const fs = (flat) => '#version 300 es\nprecision highp float;\n' +
        flat + 'in vec4 vFront; ' + flat + 'in vec4 vBack; flat in vec4 vLine;\n' +
        'uniform int uRound; uniform float uPointSize; uniform float uLineWidth;\n' +
        'out vec4 colour;\n' +
        'void main() {\n' +
        '  vec4 c = gl_FrontFacing ? vFront : vBack;\n' +
        '  if (uRound == 1) {\n' +
        '    float d = length(gl_PointCoord - vec2(0.5)) * (uPointSize + 2.0);\n' +
        '    if (d > uPointSize * 0.5) discard;\n' +
        '  } else if (uRound == 2) {\n' +
        '    vec2 d = vLine.zw - vLine.xy;\n' +
        '    float len = length(d);\n' +
        '    vec2 u = d / len;\n' +
        '    vec2 p = gl_FragCoord.xy - vLine.xy;\n' +
        '    float along = dot(p, u);\n' +
        '    float across = abs(dot(p, vec2(-u.y, u.x)));\n' +
        '    float coverage = clamp(uLineWidth * 0.5 + 0.5 - across, 0.0, 1.0) *\n' +
        '                     clamp(min(along, len - along) + 0.5, 0.0, 1.0);\n' +
        '    if (coverage <= 0.0) discard;\n' +
        '    c.a *= coverage;\n' +
        '  }\n' +
        '  colour = c;\n' +
        '}\n';
    const program = (flat) => {
        const p = gl.createProgram();
        const stage = function(type, text) {
            const s = gl.createShader(type);
            gl.shaderSource(s, text);
            gl.compileShader(s);
            if (!gl.getShaderParameter(s, gl.COMPILE_STATUS)) console.error(gl.getShaderInfoLog(s));
            gl.attachShader(p, s);
        };
        stage(gl.VERTEX_SHADER, vs(flat));
        stage(gl.FRAGMENT_SHADER, fs(flat));
        gl.bindAttribLocation(p, 0, 'aClip');
        gl.bindAttribLocation(p, 1, 'aFront');
        gl.bindAttribLocation(p, 2, 'aBack');
        gl.bindAttribLocation(p, 3, 'aLine');
        gl.linkProgram(p);
        return {p: p, size: gl.getUniformLocation(p, 'uPointSize'), round: gl.getUniformLocation(p, 'uRound'),
                width: gl.getUniformLocation(p, 'uLineWidth'), sprite: gl.getUniformLocation(p, 'uSprite')};
    };
    const z = {gl: gl, smooth: program(""), flat: program("flat "), buffer: gl.createBuffer(), copy: gl.createTexture()};
    gl.bindBuffer(gl.ARRAY_BUFFER, z.buffer);
    for (let i = 0; i < 4; ++i) {
        // A vertex is 16 floats, four vec4s in 64 bytes: aClip at byte 0, aFront at 16, aBack at
        // 32 and aLine at 48. Both programs bind these names to locations 0 to 3 before linking,
        // so this one setup serves both. The pointers remember z.buffer, and refilling it later
        // does not disturb them.
        gl.enableVertexAttribArray(i);
        gl.vertexAttribPointer(i, 4, gl.FLOAT, false, 64, 16 * i);
    }
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
    Module.zgl = z;
    return 1;
});

// Sets every switch on or off for each batch, so nothing carries over from the one before. The
// blend factors and the face to cull are passed on as the numbers the C side holds, since WebGL
// keeps OpenGL's values for these constants. The depth comparison is fixed at LESS.
EM_JS(void, zgl_state, (int vx, int vy, int vw, int vh, int blend, int source, int destination, int depth, int scissor,
                        int sx, int sy, int sw, int sh, int cull, int cullFace), {
    const gl = Module.zgl.gl;
    gl.viewport(vx, vy, vw, vh);
    if (blend) { gl.enable(gl.BLEND); gl.blendFunc(source, destination); } else gl.disable(gl.BLEND);
    if (depth) { gl.enable(gl.DEPTH_TEST); gl.depthFunc(gl.LESS); } else gl.disable(gl.DEPTH_TEST);
    if (scissor) { gl.enable(gl.SCISSOR_TEST); gl.scissor(sx, sy, sw, sh); } else gl.disable(gl.SCISSOR_TEST);
    if (cull) { gl.enable(gl.CULL_FACE); gl.cullFace(cullFace); } else gl.disable(gl.CULL_FACE);
});

// data is a byte address in the module's memory, so data >> 2 is its index in HEAPF32, and count
// vertices take count * 16 floats from there. The view copies nothing itself; bufferData copies
// the floats before it returns, so the caller may free its vertices afterwards. The uniforms are
// set after useProgram because they go to the program in use.
EM_JS(void, zgl_draw, (int mode, int flat, float pointSize, float lineWidth, int round, const float* data, int count), {
    const z = Module.zgl, gl = z.gl;
    const p = flat ? z.flat : z.smooth;
    gl.useProgram(p.p);
    gl.uniform1f(p.size, pointSize);
    gl.uniform1i(p.round, round);
    gl.uniform1f(p.width, lineWidth);
    // A smooth point's square reaches a pixel past its disc on every side.
    gl.uniform1f(p.sprite, round == 1 ? pointSize + 2.0 : pointSize);
    gl.bindBuffer(gl.ARRAY_BUFFER, z.buffer);
    gl.bufferData(gl.ARRAY_BUFFER, HEAPF32.subarray(data >> 2, (data >> 2) + count * 16), gl.STREAM_DRAW);
    gl.drawArrays(mode, 0, count);
});

// The mask keeps only the colour and depth bits, because WebGL refuses a clear with a bit it does
// not know: 0x4300, which also names the accumulation buffer, becomes 0x4100. Depth writes are
// turned on first, as a clear leaves the depth buffer alone while they are off.
EM_JS(void, zgl_clear, (int mask, float r, float g, float b, float a), {
    const gl = Module.zgl.gl;
    gl.clearColor(r, g, b, a);
    gl.depthMask(true);
    gl.clear(mask & (gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT));
});

// The rectangle goes through a texture (a framebuffer cannot be blitted onto
// itself) and back as a quad of the texture's pixels.
EM_JS(void, zgl_copy, (int x, int y, int w, int h, int toX, int toY), {
    const z = Module.zgl, gl = z.gl;
    gl.bindTexture(gl.TEXTURE_2D, z.copy);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, w, h, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
    gl.copyTexSubImage2D(gl.TEXTURE_2D, 0, 0, 0, x, y, w, h);
    const fb = gl.createFramebuffer();
    gl.bindFramebuffer(gl.READ_FRAMEBUFFER, fb);
    gl.framebufferTexture2D(gl.READ_FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, z.copy, 0);
    gl.bindFramebuffer(gl.DRAW_FRAMEBUFFER, null);
    gl.blitFramebuffer(0, 0, w, h, toX, toY, toX + w, toY + h, gl.COLOR_BUFFER_BIT, gl.NEAREST);
    gl.bindFramebuffer(gl.READ_FRAMEBUFFER, null);
    gl.deleteFramebuffer(fb);
});

class CWebGlTarget : public IRasterTarget {
public:
    void Draw(EDrawKind kind, const SRasterState& s, const std::vector<SDrawVertex>& vertices) override
    {
        // front() below needs at least one vertex, so an empty batch ends here, before any state
        // is sent.
        if (vertices.empty()) return;
        Apply(s);
        const int mode = kind == EDrawKind::Triangles ? GL_TRIANGLES : kind == EDrawKind::Lines ? GL_LINES : GL_POINTS;
        // Chooses the fragment shader's branch. With 1, a point of size 4 is drawn as a 6 pixel
        // square and fragments more than 2 pixels from its centre are discarded. With 2, alpha is
        // scaled by the distance to the segment in aLine: at line width 1, away from the ends, a
        // fragment on the line keeps all of it, one half a pixel off keeps half, and one a whole
        // pixel off is discarded. With 0 the colour passes unchanged.
        const int round = kind == EDrawKind::Points && s.pointSmooth ? 1 : s.lineSmooth ? 2 : 0;
        zgl_draw(mode, s.flat ? 1 : 0, s.pointSize, s.lineWidth, round,
                 vertices.front().clip, static_cast<int>(vertices.size()));
    }
    void Clear(GLbitfield mask, const SRasterState& s, const float c[4]) override
    {
        // The scissor rectangle limits a clear as it does a draw, so the state has to be in place
        // first.
        Apply(s);
        zgl_clear(static_cast<int>(mask), c[0], c[1], c[2], c[3]);
    }
    void CopyPixels(const SRasterState& s, int x, int y, int w, int h, int toX, int toY) override
    {
        // The blit that ends the copy is cut by the scissor rectangle too, so the state goes first
        // here as well.
        Apply(s);
        zgl_copy(x, y, w, h, toX, toY);
    }

private:
    static void Apply(const SRasterState& s)
    {
        zgl_state(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3], s.blend, static_cast<int>(s.blendSource),
                  static_cast<int>(s.blendDestination), s.depthTest, s.scissorTest, s.scissor[0], s.scissor[1],
                  s.scissor[2], s.scissor[3], s.cull, static_cast<int>(s.cullFace));
    }
};

// Both stay null until CreateWebGlContext succeeds, and g_layer doubles as its mark that the work
// is done. Nothing here deletes them.
CWebGlTarget* g_target = nullptr;
CGlLayer* g_layer = nullptr;

}  // namespace

bool CreateWebGlContext(std::string& error)
{
    // zelmora_start calls this on every start, so a restart keeps the context, programs and layer
    // it already has.
    if (g_layer != nullptr) return true;
    // On failure both pointers stay null, so a later call tries again.
    if (zgl_create() == 0) {
        error = "this browser gives the page no WebGL 2";
        return false;
    }
    g_target = new CWebGlTarget;
    g_layer = new CGlLayer(*g_target);
    return true;
}

CGlLayer& CurrentGlLayer() { return *g_layer; }
