function EDGES = region_neighbours(labels, count)
% REGION_NEIGHBOURS  One EDGES row (weight 0) for every pair of regions that
%   touch along y, x or t in LABELS (height x width x frames, 1 to COUNT).
%   Frame by frame, so that no temporary spans the whole volume.
[H, W, T] = size(labels);
keys = cell(T, 1);
for t = 1:T
  f = labels(:, :, t);
  a = [reshape(f(1:H - 1, :), [], 1); reshape(f(:, 1:W - 1), [], 1)];
  b = [reshape(f(2:H, :), [], 1); reshape(f(:, 2:W), [], 1)];
  if t < T
    a = [a; f(:)];
    b = [b; reshape(labels(:, :, t + 1), [], 1)];
  end
  keys{t} = pair_keys(a, b, count);
end
key = reshape(unique(cat(1, keys{:})), [], 1);   % a column also when empty
low = floor(key / (count + 1));
EDGES = [low, key - low * (count + 1), zeros(numel(key), 1)];
end

function key = pair_keys(a, b, n)
apart = a ~= b;
key = reshape(unique(min(a(apart), b(apart)) * (n + 1) + max(a(apart), b(apart))), [], 1);
end
