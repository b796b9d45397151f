#name MRV/Sprites-ColorGrading
// Colour grading of sprites: hue shift, saturation and value factors, and a fill towards _FillColor by
// _FillColorPhase (or by the fill colour's own alpha, so one material serves skeletons as well).
#property _MainTex texture
#property _Color color 1 1 1 1
#property _Hue float 0
#property _Saturation float 1
#property _Value float 1
#property _FillColor color 1 1 1 0
#property _FillColorPhase float 0
vec3 ToHsv(vec3 c) {
    vec4 k = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
    vec4 p = mix(vec4(c.bg, k.wz), vec4(c.gb, k.xy), step(c.b, c.g));
    vec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r));
    float d = q.x - min(q.w, q.y);
    return vec3(abs(q.z + (q.w - q.y) / (6.0 * d + 1e-10)), d / (q.x + 1e-10), q.x);
}
vec3 ToRgb(vec3 c) {
    vec3 p = abs(fract(c.xxx + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
    return c.z * mix(vec3(1.0), clamp(p - 1.0, 0.0, 1.0), c.y);
}
#vertex
out vec2 v_TexCoord;
out vec4 v_Color;
void main() {
    v_TexCoord = a_TexCoord;
    v_Color = a_Color * _Color;
    gl_Position = u_Matrix * vec4(a_Position, 1.0);
}
#fragment
in vec2 v_TexCoord;
in vec4 v_Color;
void main() {
    vec4 c = texture(_MainTex, v_TexCoord) * v_Color;
    vec3 hsv = ToHsv(c.rgb);
    hsv.x = fract(hsv.x + _Hue);
    hsv.y = clamp(hsv.y * _Saturation, 0.0, 1.0);
    hsv.z = hsv.z * _Value;
    vec3 rgb = mix(ToRgb(hsv), _FillColor.rgb, clamp(max(_FillColor.a, _FillColorPhase), 0.0, 1.0));
    o_Color = vec4(rgb, c.a);
}
