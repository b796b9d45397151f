#name MRV/Sprites-FlowLight
// A band of light sweeping across a sprite while _EnableEffect is 1: a slanted stripe of _FlowWidth (in UV)
// that crosses the picture every 1 / _FlowSpeed seconds, starting at _FlowPhase, added in _FlowColor.
#property _MainTex texture
#property _Color color 1 1 1 1
#property _EnableEffect float 0
#property _FlowColor color 1 1 0.8 0.7
#property _FlowWidth float 0.2
#property _FlowSpeed float 0.5
#property _FlowPhase float 0.5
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
    // The band runs from before the left edge to past the right one, so it enters and leaves whole.
    float centre = fract(_FlowPhase + _Time.y * _FlowSpeed) * (1.0 + 2.0 * _FlowWidth) - _FlowWidth;
    float d = abs(v_TexCoord.x + 0.3 * v_TexCoord.y - 0.15 - centre);
    float light = (1.0 - smoothstep(0.0, _FlowWidth, d)) * _FlowColor.a * step(0.5, _EnableEffect);
    o_Color = vec4(c.rgb + _FlowColor.rgb * light * c.a, c.a);
}
