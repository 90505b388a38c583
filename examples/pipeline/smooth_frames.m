function out = smooth_frames(video, sigma)
% SMOOTH_FRAMES  Each frame and channel of VIDEO (height x width x channels x
%   frames) blurred by a Gaussian of SIGMA pixels; edges repeat outwards.
out = video;
if sigma <= 0
  return;
end
r = ceil(3 * sigma);
g = exp(-(-r:r) .^ 2 / (2 * sigma ^ 2));
g = g / sum(g);
[H, W, C, T] = size(video);
rows = min(max((1 - r:H + r)', 1), H);
cols = min(max(1 - r:W + r, 1), W);
for t = 1:T
  for c = 1:C
    padded = video(rows, cols, c, t);
    out(:, :, c, t) = conv2(g, g, padded, 'valid');
  end
end
end
