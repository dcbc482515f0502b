// Three luminance planes to RGB with the BT.601 coefficients, video (limited) range.
precision mediump float;
varying vec2 texCoord;
uniform sampler2D y_texture;
uniform sampler2D u_texture;
uniform sampler2D v_texture;

void main() {
    float y = 1.16438 * (texture2D(y_texture, texCoord).r - 0.0625);
    float u = texture2D(u_texture, texCoord).r - 0.5;
    float v = texture2D(v_texture, texCoord).r - 0.5;
    gl_FragColor = vec4(y + 1.59603 * v, y - 0.39176 * u - 0.81297 * v, y + 2.01723 * u, 1.0);
}
