#name Hidden/GaussianBlur
// The two passes of a separable Gaussian blur (horizontal, then vertical) over _MainTex, _BlurSize texels
// per tap; the screen blur and the camera blur run them in turn.
#property _MainTex texture
#property _BlurSize float 1
vec4 Blur(vec2 uv, vec2 step) {
    const float w[5] = float[5](0.227027, 0.1945946, 0.1216216, 0.054054, 0.016216);
    vec4 c = texture(_MainTex, uv) * w[0];
    for (int i = 1; i < 5; ++i) {
        c += texture(_MainTex, uv + step * float(i)) * w[i];
        c += texture(_MainTex, uv - step * float(i)) * w[i];
    }
    return c;
}
#pass
#vertex
out vec2 v_TexCoord;
void main() { v_TexCoord = a_TexCoord; gl_Position = u_Matrix * vec4(a_Position, 1.0); }
#fragment
in vec2 v_TexCoord;
void main() { o_Color = Blur(v_TexCoord, vec2(_MainTex_TexelSize.x * _BlurSize, 0.0)); }
#pass
#vertex
out vec2 v_TexCoord;
void main() { v_TexCoord = a_TexCoord; gl_Position = u_Matrix * vec4(a_Position, 1.0); }
#fragment
in vec2 v_TexCoord;
void main() { o_Color = Blur(v_TexCoord, vec2(0.0, _MainTex_TexelSize.y * _BlurSize)); }
