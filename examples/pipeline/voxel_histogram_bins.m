function bins = voxel_histogram_bins(video, flow, t, p)
% VOXEL_HISTOGRAM_BINS  The histogram bin of every pixel of frame T of
%   VIDEO (height x width x 3 x frames, RGB in [0, 1]), one column per
%   histogram of histogram_sizes(P), pixels in column-major order. FLOW is
%   the motion of video_flow (read only when P.FLOW_DIRECTIONS > 0).
%   L*, a*, b*: P.BINS even bins over [0, 100], [-64, 64], [-64, 64].
%   Flow (P.FLOW_DIRECTIONS > 0): bin 1 when slower than P.FLOW_STILL
%   pixels per frame, else its direction, doubled for motions faster than
%   P.FLOW_FAST. Texture (P.TEXTURE_DIRECTIONS > 0): the gradient of L*
%   (per pixel): bin 1 below P.TEXTURE_FLAT, else its orientation (modulo
%   180 degrees), doubled above P.TEXTURE_STRONG.
[H, W, ~] = size(video);
frame = video(:, :, :, t);
lab = rgb_to_lab(reshape(frame, [], 3));
ranges = [0 100; -64 64; -64 64];
bins = zeros(H * W, numel(histogram_sizes(p)));
for c = 1:3
  bin = floor((lab(:, c) - ranges(c, 1)) / (ranges(c, 2) - ranges(c, 1)) * p.BINS) + 1;
  bins(:, c) = min(p.BINS, max(1, bin));
end
k = 3;
if p.FLOW_DIRECTIONS > 0
  u = flow(:, :, t, 1);
  v = flow(:, :, t, 2);
  k = k + 1;
  bins(:, k) = direction_bins(u(:), v(:), p.FLOW_DIRECTIONS, 2 * pi, p.FLOW_STILL, p.FLOW_FAST);
end
if p.TEXTURE_DIRECTIONS > 0
  [gx, gy] = gradient(reshape(lab(:, 1), H, W));
  k = k + 1;
  bins(:, k) = direction_bins(gx(:), gy(:), p.TEXTURE_DIRECTIONS, pi, ...
                              p.TEXTURE_FLAT, p.TEXTURE_STRONG);
end
end

function bin = direction_bins(x, y, directions, period, low, high)
% 1 below LOW; else 1 + the direction's sector (of DIRECTIONS over PERIOD
% radians), plus DIRECTIONS above HIGH.
strength = sqrt(x .^ 2 + y .^ 2);
sector = mod(floor(mod(atan2(y, x), period) / period * directions), directions) + 1;
bin = 1 + sector + directions * (strength > high);
bin(strength < low) = 1;
end
