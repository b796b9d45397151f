#name UI/SolidColor
// UI images painted in one colour (UIImageSolidColor): _SolidColorMode 1 keeps the picture's shape and
// fills it with the graphic's colour.
#property _MainTex texture
#property _Color color 1 1 1 1
#property _SolidColorMode float 0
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
    vec4 c = texture(_MainTex, v_TexCoord);
    // Solid mode keeps the picture's shape and paints it in the vertex colour.
    o_Color = mix(c * v_Color, vec4(v_Color.rgb, c.a * v_Color.a), _SolidColorMode);
}
