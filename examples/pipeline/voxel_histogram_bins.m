function [bins, counts] = voxel_histogram_bins(video, flow, t, p)
% VOXEL_HISTOGRAM_BINS  The histogram bin of every pixel of frame T of
%   VIDEO (height x width x 3 x frames, RGB in [0, 1]), one column per
%   histogram of histogram_sizes(P), pixels in column-major order. FLOW is
%   the motion of video_flow (read only when P.FLOW_DIRECTIONS > 0).
%   COUNTS, of the same size, is what each pixel adds to its bin: 1, except
%   in the flow histogram when P.FLOW_TRUST > 0 (below).
%   L*, a*, b*: P.BINS even bins over [0, 100], [-64, 64], [-64, 64].
%   Flow (P.FLOW_DIRECTIONS > 0): bin 1 when slower than P.FLOW_STILL
%   pixels per frame, else its direction, doubled for motions faster than
%   P.FLOW_FAST. The flow of flat pixels is mostly noise: with P.FLOW_TRUST
%   > 0, a pixel whose L* gradient (per pixel, after a blur of
%   P.FLOW_WINDOW) is g counts min(1, (g / P.FLOW_TRUST)^2) in the flow
%   histogram. Texture (P.TEXTURE_DIRECTIONS > 0): the gradient of L* (per
%   pixel, after a blur of P.TEXTURE_SIGMA): bin 1 below P.TEXTURE_FLAT,
%   else its orientation (modulo 180 degrees), doubled above
%   P.TEXTURE_STRONG.
[H, W, ~] = size(video);
frame = video(:, :, :, t);
lab = rgb_to_lab(reshape(frame, [], 3));
ranges = [0 100; -64 64; -64 64];
bins = zeros(H * W, numel(histogram_sizes(p)));
counts = ones(size(bins));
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
  if isfield(p, 'FLOW_TRUST') && p.FLOW_TRUST > 0
    g = lightness_gradient(frame, p.FLOW_WINDOW);
    counts(:, k) = min(1, g / p.FLOW_TRUST ^ 2);
  end
end
if p.TEXTURE_DIRECTIONS > 0
  sigma = 0;
  if isfield(p, 'TEXTURE_SIGMA')
    sigma = p.TEXTURE_SIGMA;
  end
  [~, gx, gy] = lightness_gradient(frame, sigma);
  k = k + 1;
  bins(:, k) = direction_bins(gx, gy, p.TEXTURE_DIRECTIONS, pi, ...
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

function [squared, gx, gy] = lightness_gradient(frame, sigma)
% The gradient of L* (per pixel) of FRAME blurred by SIGMA, its squared
% length first; columns of the pixels in column-major order. Unblurred,
% the noise of a flat patch is as steep as a faint texture.
[H, W, ~] = size(frame);
lab = rgb_to_lab(reshape(smooth_frames(frame, sigma), [], 3));
[gx, gy] = gradient(reshape(lab(:, 1), H, W));
gx = gx(:);
gy = gy(:);
squared = gx .^ 2 + gy .^ 2;
end
