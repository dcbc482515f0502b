precision mediump float;
varying vec2 texCoord;
uniform sampler2D y_texture;

void main() {
    gl_FragColor = vec4(texture2D(y_texture, texCoord).rgb, 1.0);
}
