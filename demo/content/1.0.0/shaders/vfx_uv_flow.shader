#name MRV/VFX-UVFlow
// Effect pictures that flow: the texture is read at its scale and offset (_MainTex_ST, moved by the UV
// components), tinted by _MainColor and lit by _UVEffectPower (0 dark, 1 as painted, above 1 brighter).
#property _MainTex texture
#property _Color color 1 1 1 1
#property _MainTex_ST vector 1 1 0 0
#property _MainColor color 1 1 1 1
#property _UVEffectPower float 1
#vertex
out vec2 v_TexCoord;
out vec4 v_Color;
void main() {
    v_TexCoord = a_TexCoord * _MainTex_ST.xy + _MainTex_ST.zw;
    v_Color = a_Color * _Color * _MainColor;
    gl_Position = u_Matrix * vec4(a_Position, 1.0);
}
#fragment
in vec2 v_TexCoord;
in vec4 v_Color;
void main() {
    // Wrapped by hand: the atlas pages are clamped, and a flowing picture repeats.
    vec4 c = texture(_MainTex, fract(v_TexCoord)) * v_Color;
    o_Color = vec4(c.rgb * _UVEffectPower, c.a);
}
